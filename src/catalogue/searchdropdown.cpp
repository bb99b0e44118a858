/*
 * Wraps a combo box in a graphics item and separates the user's choices from changes made by code.
 * Every index change arrives at one handler, which passes it on only when style() has run and
 * _silent is off. setChoices() and setSilently() raise _silent around their changes, while
 * chooseLabel() leaves it off on purpose. _choices mirrors the combo box's items index by index,
 * and value() depends on that.
 */
#include "catalogue/searchdropdown.h"

#include "artwork/artwork.h"
#include "catalogue/searchquery.h"
#include "platform/accessibleitem.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QStyledItemDelegate>

namespace {
// Each arg() call fills the lowest-numbered marker left, wherever it occurs, so the calls must
// stay in the order %1 to %6. Colours are padded to six hex digits: 0x0000FF would otherwise come
// out as "ff".
QString styleSheet()
{
    return QStringLiteral(
               "QComboBox { color: #%1; background: rgba(38, 48, 58, 215); border: 1px solid "
               "rgba(255, 255, 255, 60); border-radius: 6px; padding-left: %2px; "
               "padding-right: 26px; font-family: '%3'; font-size: %4px; font-weight: 600; }"
               "QComboBox:on { background: rgba(24, 32, 40, 235); }"
               "QComboBox::drop-down { border: none; width: 26px; }"
               "QComboBox::down-arrow { image: url(:/artwork/catalogue/dropdown_arrow.svg); "
               "width: 10px; height: 6px; }"
               "QComboBox QAbstractItemView { background: #FFFFFF; color: #%5; border: 1px "
               "solid #C9D0D6; outline: 0; font-family: '%3'; font-size: %4px; "
               "selection-background-color: #E9EEF2; selection-color: #%5; }"
               "QComboBox QAbstractItemView::item { min-height: %6px; padding-left: %2px; "
               "color: #%5; }")
        .arg(QString::number(SearchDropDown::CLOSED_TEXT, 16).rightJustified(6, QLatin1Char('0')))
        .arg(SearchDropDown::TEXT_PADDING)
        .arg(Artwork::fontFamily())
        .arg(SearchDropDown::FONT_SIZE)
        .arg(QString::number(SearchDropDown::ROW_TEXT, 16).rightJustified(6, QLatin1Char('0')))
        .arg(SearchDropDown::ROW_HEIGHT);
}
} // namespace

SearchDropDown::SearchDropDown(const QList<SearchChoices::Choice> &choices, QSizeF size,
                               QGraphicsItem *parent)
    : QGraphicsProxyWidget(parent)
{
    _combo = new QComboBox;
    _combo->setFixedSize(size.toSize());
    _combo->setFocusPolicy(Qt::NoFocus);
    _combo->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(_combo);
    // Drawn again only when the control changes, not each time the bar under it does.
    setCacheMode(DeviceCoordinateCache);
    setChoices(choices);
    // One handler serves all index changes; the two flags decide whether the outside hears of
    // them.
    connect(_combo, &QComboBox::currentIndexChanged, this, [this] {
        if (_styled && !_silent)
            emit selectionChanged();
    });
    // Named by its first item ("Age Range", ...), with the chosen item as its value;
    // pressing it opens the list, whose rows the arrow keys and Enter then choose from.
    AccessibleItem *accessible = AccessibleItem::describe(this, QAccessible::ComboBox);
    // Both texts are read when asked for, so they follow later calls of setChoices().
    accessible->setName(
        [this] { return _choices.isEmpty() ? QString() : _choices.constFirst().label; });
    accessible->setValue([this] { return label(); });
    accessible->setAction([this] { _combo->showPopup(); });
}

// Later calls return at once, so it can be called after each refill without replacing the view and
// delegate again.
void SearchDropDown::style()
{
    if (_styled)
        return;
    _styled = true;
    _combo->setEditable(false);
    // Item rules of the style sheet (the row height) need a styled delegate.
    _combo->setView(new QListView);
    _combo->setItemDelegate(new QStyledItemDelegate(_combo));
    _combo->view()->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _combo->setFont(Artwork::font(FONT_SIZE, QFont::DemiBold));
    _combo->setStyleSheet(styleSheet());
    _combo->setMaxVisibleItems(9);
}

// Clearing and refilling move the current index by themselves (to -1, then to 0 with the first
// item added), so _silent covers the whole refill, not just the final selection. An empty list
// leaves nothing selected.
void SearchDropDown::setChoices(const QList<SearchChoices::Choice> &choices)
{
    _choices = choices;
    _silent = true;
    _combo->clear();
    for (const SearchChoices::Choice &choice : choices)
        _combo->addItem(choice.label, choice.value);
    _combo->setCurrentIndex(choices.isEmpty() ? -1 : 0);
    _silent = false;
}

int SearchDropDown::currentIndex() const
{
    return _combo->currentIndex();
}

QString SearchDropDown::value() const
{
    const int i = _combo->currentIndex();
    // The range check covers an index of -1, when nothing is selected, which counts as no filter.
    return i >= 0 && i < _choices.size() ? _choices.at(i).value : SearchQuery::ANY;
}

QString SearchDropDown::label() const
{
    return _combo->currentText();
}

void SearchDropDown::selectFirst()
{
    setSilently(_choices.isEmpty() ? -1 : 0);
}

// Takes the first item with exactly this label. Choosing the item already selected returns true
// but raises no signal, as the index doesn't change.
bool SearchDropDown::chooseLabel(const QString &label)
{
    for (int i = 0; i < _choices.size(); ++i) {
        if (_choices.at(i).label == label) {
            _combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// The combo box reports the change during the call itself, so raising the flag just around it is
// enough to hold the signal back.
void SearchDropDown::setSilently(int index)
{
    _silent = true;
    _combo->setCurrentIndex(index);
    _silent = false;
}
