// The explorer's comparison table on its own: the diff of two small rule files in, the model
// under QAbstractItemModelTester, its cells against what the diff's writer writes for the same
// records.

#include "diff_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "diff.h"
#include "diff_view.h"
#include "diff_writers.h"
#include "rule_formats.h"
#include "test_support.h"

using quorvel::ui::Comparison;
using quorvel::ui::DiffQuery;
using quorvel::ui::DiffTableModel;
using quorvel::ui::DiffView;
namespace rules = quorvel::rules;
namespace ui = quorvel::ui;

namespace {

/// The first 30 rules of the arules file without two of them, one count changed and one rule
/// more: every status occurs.
constexpr const char* kOld = "formats/arules_income_space.txt";
constexpr const char* kNew = "income_edited.txt";

std::shared_ptr<const rules::RuleTable> ReadTable(const char* fixture) {
  auto read = rules::ReadRuleFile(quorvel::test_support::ReadFixture(fixture));
  if (!std::holds_alternative<rules::RuleFile>(read)) qFatal("%s is no rule file", fixture);
  return std::make_shared<const rules::RuleTable>(std::move(std::get<rules::RuleFile>(read).table));
}

std::shared_ptr<const Comparison> Compare() {
  auto comparison = std::make_shared<Comparison>();
  comparison->old_table = ReadTable(kOld);
  comparison->new_table = ReadTable(kNew);
  comparison->diff = rules::DiffRules(*comparison->old_table, *comparison->new_table);
  return comparison;
}

std::shared_ptr<const DiffView> View(const Comparison& comparison, const DiffQuery& query) {
  return std::make_shared<const DiffView>(
      *ui::BuildDiffView(comparison, query, [] { return false; }));
}

/// The TSV lines the diff writer writes for the view's records, split into fields; the header
/// first.
std::vector<QStringList> WrittenFields(const Comparison& comparison, const DiffView& view) {
  std::string text;
  rules::WriteDiff(comparison.Tables(), comparison.diff, view.records, rules::Format::Tsv,
                   [&text](std::string_view piece) { text.append(piece); });
  std::vector<QStringList> lines;
  for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
    if (!line.isEmpty()) lines.push_back(line.split(QLatin1Char('\t')));
  }
  return lines;
}

/// The items of one side of the record's rule, as the model joins them.
QString ItemsOf(const Comparison& comparison, const rules::DiffRecord& record, bool premise) {
  const rules::RuleTable& table = comparison.Tables().TableOf(record);
  const rules::Row row = comparison.Tables().RowOf(record);
  QStringList names;
  for (const rules::ItemId id : premise ? table.Premise(row) : table.Consequence(row)) {
    names << QString::fromStdString(std::string(table.ItemName(id)));
  }
  return names.join(QLatin1Char(' '));
}

}  // namespace

class DiffTableModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Every record of the diff is a row; every cell holds what the writer writes for it (whole
  // in the tooltip), the items those of the new rule or the lost one, an absent side nothing.
  void cellsHoldWhatTheWriterWrites() {
    const auto comparison = Compare();
    DiffTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), int(ui::kDiffColumnCount));

    const auto view = View(*comparison, {});
    model.SetView(comparison, view);
    QCOMPARE(model.rowCount(), static_cast<int>(comparison->diff.records.size()));
    const std::vector<QStringList> written = WrittenFields(*comparison, *view);
    QCOMPARE(written.size(), view->records.size() + 1);
    for (int column = 0; column < model.columnCount(); ++column) {
      QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), written[0][column]);
    }

    std::set<rules::DiffStatus> statuses;
    for (int row = 0; row < model.rowCount(); ++row) {
      const rules::DiffRecord& record = model.RecordAt(row);
      statuses.insert(record.status);
      const QStringList& fields = written[static_cast<std::size_t>(row) + 1];
      QCOMPARE(fields.size(), model.columnCount());
      for (int column = 0; column < model.columnCount(); ++column) {
        const QModelIndex cell = model.index(row, column);
        if (column == ui::kPremiseColumn || column == ui::kConsequenceColumn) {
          QCOMPARE(model.data(cell).toString(),
                   ItemsOf(*comparison, record, column == ui::kPremiseColumn));
          continue;
        }
        // The writer leaves an absent value's field empty; the model has no value there.
        QCOMPARE(model.data(cell).isValid(), !fields[column].isEmpty());
        QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(), fields[column]);
      }
    }
    QCOMPARE(statuses.size(), rules::kDiffStatusCount);
  }

  // A view of some records, in another order, shows those; a view without records and an
  // ended comparison show none.
  void newViewsResetTheModel() {
    const auto comparison = Compare();
    DiffTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetView(comparison, View(*comparison, {}));

    DiffQuery changed;
    changed.records.filter.statuses = {false, true, true, false};  // lost and changed
    changed.records.sort = ui::SortKeyOfColumn(ui::kStatusColumn);
    changed.records.direction = rules::SortDirection::Ascending;
    const auto view = View(*comparison, changed);
    model.SetView(comparison, view);
    QCOMPARE(model.rowCount(), static_cast<int>(view->records.size()));
    QVERIFY(model.rowCount() > 1);
    for (int row = 0; row < model.rowCount(); ++row) {
      const auto status = model.RecordAt(row).status;
      QVERIFY(status == rules::DiffStatus::Lost || status == rules::DiffStatus::Changed);
      QCOMPARE(&model.RecordAt(row),
               &comparison->diff.records[view->records[static_cast<std::size_t>(row)]]);
    }

    DiffQuery none;
    none.records.filter.statuses = {false, false, false, false};
    model.SetView(comparison, View(*comparison, none));
    QCOMPARE(model.rowCount(), 0);
    model.SetView(nullptr, nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.data(model.index(0, 0)).isValid());
  }

  // A header click asks for the sort and leaves the rows as they are; a column the model does
  // not have asks for nothing.
  void sortIsAskedFor() {
    const auto comparison = Compare();
    DiffTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetView(comparison, View(*comparison, {}));
    const rules::DiffRecord* first = &model.RecordAt(0);
    QSignalSpy asked(&model, &DiffTableModel::sortRequested);
    model.sort(ui::kChangePColumn, Qt::DescendingOrder);
    model.sort(ui::kDiffColumnCount, Qt::DescendingOrder);
    model.sort(-1, Qt::AscendingOrder);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0][0].toInt(), int(ui::kChangePColumn));
    QCOMPARE(&model.RecordAt(0), first);
  }
};

QTEST_MAIN(DiffTableModelTest)
#include "diff_table_model_test.moc"
