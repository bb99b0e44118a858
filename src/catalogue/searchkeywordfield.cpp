#include "catalogue/searchkeywordfield.h"

#include "artwork/artwork.h"
#include "platform/accessibleitem.h"

#include <QAction>
#include <QGraphicsScene>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>

SearchKeywordField::SearchKeywordField(QSizeF size, QGraphicsItem *parent)
    : QGraphicsProxyWidget(parent)
{
    _edit = new QLineEdit;
    _edit->setFixedSize(size.toSize());
    _edit->setPlaceholderText(tr(DEFAULT_LABEL.toUtf8().constData()));
    _edit->setClearButtonEnabled(true);
    _edit->setAttribute(Qt::WA_TranslucentBackground);
    _edit->setFont(Artwork::font(14, QFont::Medium));
    _edit->addAction(QIcon(Artwork::path(QStringLiteral("catalogue/search_field_icon.svg"))),
                     QLineEdit::LeadingPosition);
    _edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: #FFFFFF; border: 1px solid rgba(0, 0, 0, 40); "
                       "border-radius: 6px; padding-left: 2px; padding-right: 4px; "
                       "selection-background-color: #F0B45C; selection-color: #26303A; }"
                       "QLineEdit:focus { border: 2px solid #E88A1A; }"));
    // The text colours come from the palette: a style sheet's colour would also make the
    // hint in the empty field half transparent, too pale to read (it keeps 4.5:1 on white
    // here, still lighter than what the user types).
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::Text, QColor(0x26, 0x30, 0x3A));
    palette.setColor(QPalette::PlaceholderText, QColor(0x5E, 0x68, 0x73));
    _edit->setPalette(palette);
    // The user's own changes; setText() from code does not count.
    connect(_edit, &QLineEdit::textEdited, this, &SearchKeywordField::edited);
    setWidget(_edit);
    // Drawn again only when the field changes, not each time the bar under it does.
    setCacheMode(DeviceCoordinateCache);
    // Named by its hint, with what is typed as its value; pressing it gives it the keys.
    AccessibleItem *accessible = AccessibleItem::describe(this, QAccessible::EditableText);
    accessible->setName([this] { return _edit->placeholderText(); });
    accessible->setValue([this] { return _edit->text(); });
    accessible->setAction([this] {
        setFocus(Qt::OtherFocusReason);
        _edit->setFocus(Qt::OtherFocusReason);
    });
}

QString SearchKeywordField::text() const
{
    return _edit->text();
}

void SearchKeywordField::setText(const QString &text)
{
    _edit->setText(text);
}

QString SearchKeywordField::placeholder() const
{
    return _edit->placeholderText();
}

void SearchKeywordField::focusField()
{
    if (QGraphicsScene *s = scene()) {
        if (!s->hasFocus())
            s->setFocus();
        s->setFocusItem(this, Qt::MouseFocusReason);
    }
    _edit->setFocus(Qt::MouseFocusReason);
    _edit->selectAll();
}

bool SearchKeywordField::hasFieldFocus() const
{
    return hasFocus() && _edit->hasFocus();
}
