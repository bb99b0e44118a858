#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class DatabaseConnection;

// The keyword search's text of every design, as the user reads it: for each design the
// fields the keyword looks in (search_keywords, design_id, design_title, design_type,
// system_type, location_city, location_state, location_country, ipema_csa, story and
// color_palette, in that order) are each folded and joined without a separator, so a
// keyword may run from the end of one field into the next.
//
// Folding decodes HTML entities, drops accents (canonical and compatibility
// decomposition, without the combining marks), folds letter case beyond ASCII, reads
// typographic quotes as the plain ones a keyboard types and line breaks and tabs as
// spaces. A keyword folded the same way matches with a plain substring test (instr),
// so "%" and "_" stand for themselves.
//
// The texts live in their own table, keyed by the design row's rowid, so that the
// readers of case_studies.* never carry them. Triggers on case_studies drop a design's
// text when a searched field changes or the row goes; ensure() adds the texts that are
// missing. A case_studies table rebuilt by an import comes without the triggers, which
// tells ensure() that every text must be made again.
namespace SearchIndex {

inline const QString TABLE = QStringLiteral("case_study_search");
inline const QString KEY_COLUMN = QStringLiteral("case_rowid");
inline const QString TEXT_COLUMN = QStringLiteral("search_text");
// The index of media rows by design that ensure() makes too.
inline const QString MEDIA_INDEX = QStringLiteral("media_linked_design_id");
// The indexes ensure() makes for the explore list: the designs' listed columns in title
// order, and the media rows' kind and picture by design.
inline const QString DESIGN_LIST_INDEX = QStringLiteral("case_studies_listed");
inline const QString MEDIA_LIST_INDEX = QStringLiteral("media_listed");

// The case_studies columns searched, in joining order.
QStringList searchedColumns();

QString fold(const QString &text);
// The joined, folded text of a design row (column name to value).
QString searchText(const QVariantMap &row);

// Makes the table and its triggers when missing and fills in the text of every design
// that has none, in one savepoint; makes the media index and the explore list's indexes
// too. True when the texts are complete afterwards (also when there is no case_studies
// table); false with error set otherwise.
bool ensure(DatabaseConnection &connection, QString *error = nullptr);

} // namespace SearchIndex
