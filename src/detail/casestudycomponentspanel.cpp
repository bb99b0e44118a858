/*
 * Builds a two-column panel from the current design's data: component lists by type on the left,
 * palette swatches, minimum area and fall height on the right. The boxes and fixed fields are made
 * once and reused, while the component fields and swatches are made afresh on each activate().
 * That call empties the boxes, deletes the old built items, adds only the sections that have data
 * and lays everything out. Size changes of the content box are passed on to the view and its
 * listeners.
 */
#include "detail/casestudycomponentspanel.h"

#include "content/playgrounddata.h"
#include "detail/casestudyboldfield.h"
#include "detail/casestudynarrowfield.h"
#include "detail/colorswatch.h"
#include "toolkit/flowbox.h"
#include "toolkit/hbox.h"
#include "toolkit/vbox.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

CaseStudyComponentsPanel::CaseStudyComponentsPanel(QGraphicsItem *parent) : CaseStudyView(parent)
{
    _contentBox = new HBox(this);
    _contentBox->setWidth(CONTENT_WIDTH);
    _contentBox->setGap(20);
    _contentBox->setPadding(40);

    // The columns, the holder and the fields start without a parent; activate() puts them into the
    // boxes.
    _leftColumn = new VBox;
    _leftColumn->setWidth(COLUMN_WIDTH);
    _leftColumn->setGap(15);
    // The lists are read, not tapped: presses go to the view and its scroller.
    _leftColumn->setAcceptedMouseButtons(Qt::NoButton);

    _rightColumn = new VBox;
    _rightColumn->setWidth(COLUMN_WIDTH);
    _rightColumn->setGap(15);

    _coloursHolder = new FlowBox(Qt::Horizontal);
    _coloursHolder->setWidth(COLUMN_WIDTH);
    _coloursHolder->setHorizontalGap(4);
    _coloursHolder->setVerticalGap(2);

    _titleField = new CaseStudyNarrowField(COLUMN_WIDTH);
    // tr() wants a char pointer; the temporary bytes last until the call is over.
    _titleField->setContent(tr(TITLE.toUtf8().constData()), QString());
    _paletteHeading = new CaseStudyBoldField(COLUMN_WIDTH);
    _paletteHeading->init(tr(PALETTE_HEADING.toUtf8().constData()));
    _minimumAreaField = new CaseStudyNarrowField(COLUMN_WIDTH);
    _fallHeightField = new CaseStudyNarrowField(COLUMN_WIDTH);

    // These survive every activate(). An item whose section has no data is left without a parent,
    // so the destructor needs this list to find it.
    _reused = {_leftColumn,     _rightColumn,      _coloursHolder,  _titleField,
               _paletteHeading, _minimumAreaField, _fallHeightField};

    connect(_contentBox, &HBox::resized, this, [this] {
        sizeChanged();
        emit resized();
    });
    connect(this, &DisplayObject::addedToStage, this, &CaseStudyComponentsPanel::shown);
}

CaseStudyComponentsPanel::~CaseStudyComponentsPanel()
{
    // Built items go first, while their lists still point at live objects; left to the boxes, they
    // would be deleted along with their parents.
    clearBuilt();
    for (QGraphicsItem *item : std::as_const(_reused)) {
        // An item inside a box is deleted with that box. The palette heading enters the holder
        // only when the holder itself goes into a column, so deleting an unparented holder takes
        // no later entry of the list with it.
        if (!item->parentItem())
            delete item;
    }
}

qreal CaseStudyComponentsPanel::viewWidth() const
{
    return _contentBox->width();
}

qreal CaseStudyComponentsPanel::viewHeight() const
{
    return _contentBox->height();
}

// Nothing is rebuilt on a data change; activate() reads the data itself.
void CaseStudyComponentsPanel::onDataChange(const QString &)
{}

// Groups keep the order in which their types first appear, and components the order of the
// records. Types A, B, A give group A with two components, then B with one, even though the
// records of A are not adjacent.
QList<CaseStudyComponentsPanel::Group>
CaseStudyComponentsPanel::groupComponents(const QVariantList &records)
{
    QList<Group> groups;
    // Maps a type to its index in groups; an index stays valid when the list grows, where a
    // pointer to a group might not.
    QHash<QString, qsizetype> position;
    for (const QVariant &record : records) {
        const QVariantMap row = record.toMap();
        const QString type = row.value(QStringLiteral("component_type")).toString();
        auto it = position.constFind(type);
        if (it == position.cend()) {
            it = position.insert(type, groups.size());
            groups.append(Group{type, {}});
        }
        groups[*it].components.append(row.value(QStringLiteral("component")).toString());
    }
    return groups;
}

QString CaseStudyComponentsPanel::htmlList(const QStringList &components)
{
    QString html = QStringLiteral("<ul>");
    for (const QString &name : components)
        html += QStringLiteral("<li>") + name + QStringLiteral("</li>");
    return html + QStringLiteral("</ul>");
}

// Names are separated by "~", and each whitespace character becomes an underscore to form the
// table key. "Sky Blue~Red~Sky Blue" looks up Sky_Blue and Red and skips the repeat; names the
// table lacks are left out. Repeats are told by key, so two names with the same colour give two
// entries.
QStringList CaseStudyComponentsPanel::paletteColours(const QString &palette,
                                                     const QHash<QString, QString> &table)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    QStringList colours;
    QSet<QString> added;
    for (const QString &name : palette.split(QLatin1Char('~'))) {
        QString key = name;
        key.replace(space, QStringLiteral("_"));
        auto it = table.constFind(key);
        if (it == table.cend() || added.contains(key))
            continue;
        added.insert(key);
        colours.append(*it);
    }
    return colours;
}

void CaseStudyComponentsPanel::clearBuilt()
{
    qDeleteAll(_componentFields);
    _componentFields.clear();
    qDeleteAll(_swatches);
    _swatches.clear();
}

void CaseStudyComponentsPanel::activate()
{
    // The boxes are emptied before clearBuilt() deletes anything, so none still lists a deleted
    // field or swatch. The reused items are only detached here and can be added again below.
    _leftColumn->removeAllChildren();
    _rightColumn->removeAllChildren();
    _coloursHolder->removeAllChildren();
    _contentBox->removeAllChildren();
    clearBuilt();

    const QString palette = PlaygroundData::color_palette();
    // An empty palette leaves out the heading and the holder together, so no heading stands
    // without swatches because of missing data.
    if (!palette.isEmpty()) {
        _coloursHolder->addChild(_paletteHeading);
        for (const QString &hex : paletteColours(palette, PlaygroundData::colorTable())) {
            auto *swatch = new ColorSwatch;
            swatch->setColor(hex);
            _swatches.append(swatch);
            _coloursHolder->addChild(swatch);
        }
        _rightColumn->addChild(_coloursHolder);
    }

    const QString area = PlaygroundData::minimum_area();
    if (!area.isEmpty()) {
        // The field shows its content as HTML, so plain text from the data is escaped first.
        _minimumAreaField->setContent(tr("Minimum Area Required"), area.toHtmlEscaped());
        _rightColumn->addChild(_minimumAreaField);
    }
    const QString fall = PlaygroundData::max_fall_height();
    if (!fall.isEmpty()) {
        _fallHeightField->setContent(tr("Maximum Fall Height "), fall.toHtmlEscaped());
        _rightColumn->addChild(_fallHeightField);
    }

    const QVariantList components = PlaygroundData::components();
    if (!components.isEmpty()) {
        _leftColumn->addChild(_titleField);
        for (const Group &group : groupComponents(components)) {
            auto *field = new CaseStudyNarrowField(COLUMN_WIDTH);
            field->setContent(group.type, htmlList(group.components));
            _componentFields.append(field);
            _leftColumn->addChild(field);
        }
    }

    _contentBox->addChild(_leftColumn);
    _contentBox->addChild(_rightColumn);
    // Laid out from the inside out: the holder sits in the right column and both columns in the
    // content box, so each size is settled before the box around it uses it.
    _coloursHolder->layout();
    _leftColumn->layout();
    _rightColumn->layout();
    _contentBox->layout();
    // Sent even if the content box kept its size and so reported nothing itself.
    emit resized();
}

void CaseStudyComponentsPanel::shown()
{
    // Laid out again when the panel joins the stage, and listeners are told to measure it anew.
    _contentBox->layout();
    emit resized();
}
