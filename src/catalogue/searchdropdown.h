#pragma once

#include "catalogue/searchchoices.h"

#include <QGraphicsProxyWidget>
#include <QList>

class QComboBox;

// One drop-down of the search screen: a list control (QComboBox) in the display, with
// label and value items.
//
// style() gives it the screen's look and behaviour, once: the user can only choose, the
// rows of the open list are 44 points high, the closed text is white and the rows 0x545454,
// both in the bundled font at 13 with a text padding of 5; from then on every change of
// the selection the user makes raises selectionChanged(). Items and selections set from
// code raise nothing.
class SearchDropDown : public QGraphicsProxyWidget
{
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 44;
    static constexpr int FONT_SIZE = 13;
    static constexpr int TEXT_PADDING = 5;
    static constexpr QRgb CLOSED_TEXT = 0xFFFFFF;
    static constexpr QRgb ROW_TEXT = 0x545454;

    SearchDropDown(const QList<SearchChoices::Choice> &choices, QSizeF size,
                   QGraphicsItem *parent = nullptr);

    void style();
    bool isStyled() const { return _styled; }

    // Replaces the items; the first is selected.
    void setChoices(const QList<SearchChoices::Choice> &choices);
    QList<SearchChoices::Choice> choices() const { return _choices; }

    int currentIndex() const;
    // The selected item's value; "any" when nothing is selected.
    QString value() const;
    QString label() const;
    void selectFirst();
    // Selects the item shown with the label as a user's choice would (raising
    // selectionChanged() once styled when the selection changes); false when no item has it.
    bool chooseLabel(const QString &label);

    QComboBox *comboBox() const { return _combo; }

signals:
    void selectionChanged();

private:
    void setSilently(int index);

    QComboBox *_combo = nullptr;
    QList<SearchChoices::Choice> _choices;
    bool _styled = false;
    bool _silent = false;
};
