#pragma once

#include <QGraphicsProxyWidget>
#include <QString>

class QLineEdit;

// The search screen's keyword field: a one-line text input that shows "Search Keyword or
// Design #" as a placeholder while it holds no text, also while it has the focus, so
// what the user types is the keyword alone. edited() follows every change the user
// makes (typing, the on-screen keyboard's input, the clear button); text set from code
// raises nothing.
class SearchKeywordField : public QGraphicsProxyWidget
{
    Q_OBJECT
public:
    static inline const QString DEFAULT_LABEL =
        QStringLiteral(QT_TRANSLATE_NOOP("SearchKeywordField", "Search Keyword or Design #"));

    explicit SearchKeywordField(QSizeF size, QGraphicsItem *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;

    // Gives the field the keyboard focus (as a tap on it does), with its text selected.
    void focusField();
    bool hasFieldFocus() const;

    QLineEdit *lineEdit() const { return _edit; }

signals:
    void edited();

private:
    QLineEdit *_edit = nullptr;
};
