#pragma once

#include "detail/casestudyview.h"

#include <QList>
#include <QString>
#include <QVariantList>

class CaseStudyBoldField;
class CaseStudyNarrowField;
class ColorSwatch;
class FlowBox;
class HBox;
class VBox;

// The components view of a case study: the play components grouped by component type
// as bulleted lists on the left; on the right the colours shown in the photographs as
// swatches, the minimum area and the maximum fall height.
//
// It rebuilds on every activate(), whatever the design, and announces resized() each
// time it is put on screen.
class CaseStudyComponentsPanel : public CaseStudyView
{
    Q_OBJECT
public:
    static constexpr int CONTENT_WIDTH = 720;
    static constexpr int COLUMN_WIDTH = 300;
    // The English headings; the view shows them translated.
    static inline const QString TITLE = QStringLiteral(QT_TRANSLATE_NOOP(
        "CaseStudyComponentsPanel", "This playstructure includes the following play components:"));
    static inline const QString PALETTE_HEADING =
        QStringLiteral(QT_TRANSLATE_NOOP("CaseStudyComponentsPanel", "Colors Shown"));

    struct Group
    {
        QString type;
        QStringList components;
    };

    explicit CaseStudyComponentsPanel(QGraphicsItem *parent = nullptr);
    ~CaseStudyComponentsPanel() override;

    void activate() override;
    qreal viewWidth() const override;
    qreal viewHeight() const override;

    // Does nothing: the view reads the record when it is shown.
    void onDataChange(const QString &variable);

    // Records grouped by component_type, groups in order of first occurrence, names in
    // record order.
    static QList<Group> groupComponents(const QVariantList &records);
    static QString htmlList(const QStringList &components);
    // Hex values of the palette's colours that the table knows, each colour once, in
    // palette order.
    static QStringList paletteColours(const QString &palette, const QHash<QString, QString> &table);

    HBox *contentBox() const { return _contentBox; }
    VBox *leftColumn() const { return _leftColumn; }
    VBox *rightColumn() const { return _rightColumn; }
    FlowBox *coloursHolder() const { return _coloursHolder; }
    CaseStudyNarrowField *titleField() const { return _titleField; }
    CaseStudyBoldField *paletteHeading() const { return _paletteHeading; }
    CaseStudyNarrowField *minimumAreaField() const { return _minimumAreaField; }
    CaseStudyNarrowField *fallHeightField() const { return _fallHeightField; }
    const QList<CaseStudyNarrowField *> &componentFields() const { return _componentFields; }
    const QList<ColorSwatch *> &swatches() const { return _swatches; }

private:
    void clearBuilt();
    void shown();

    HBox *_contentBox;
    VBox *_leftColumn;
    VBox *_rightColumn;
    FlowBox *_coloursHolder;
    CaseStudyNarrowField *_titleField;
    CaseStudyBoldField *_paletteHeading;
    CaseStudyNarrowField *_minimumAreaField;
    CaseStudyNarrowField *_fallHeightField;
    QList<QGraphicsItem *> _reused;
    QList<CaseStudyNarrowField *> _componentFields;
    QList<ColorSwatch *> _swatches;
};
