/*
 * Turns the filter row's widgets and a few members into a rule query and a view shape. Bounds,
 * axes and significance live in the widgets and are read afresh by Apply and Shape, while the
 * region, the picked rows and the columns are members. An edit emits changed without saying what
 * differs, so a listener has to call Apply and Shape to learn the new state. Combo boxes carry
 * their enum values as item data, which ties filling them to reading them.
 */
#include "measure_bar.h"

#include <QComboBox>
#include <QLocale>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringList>

#include "columns_dialog.h"
#include "ui_measure_bar.h"

namespace quorvel::ui {

using rules::Key;

namespace {

constexpr const char* kColumnsSetting = "explorer/columns";

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// Every key but the rule number, by name, for the bound and the plot's choices; those of
/// held-out data only with holdout. The current key stays when it is among them.
void FillKeys(QComboBox* combo, Key current, bool holdout = false) {
  // Clearing and refilling moves the current index several times; once the constructor has
  // connected the combo, each move would otherwise emit changed with a half-filled list.
  const QSignalBlocker block(combo);
  combo->clear();
  for (const std::string_view name : rules::KeyNames()) {
    const Key key = *rules::KeyFromName(name);
    if (key == Key::Rule || (!holdout && rules::IsHoldoutKey(key))) continue;
    combo->addItem(Text(name), static_cast<int>(key));
  }
  // A current key that was left out gives index -1, and KeyIn would then read the missing data as
  // the key numbered 0. SetHoldout avoids this by passing a fallback.
  combo->setCurrentIndex(combo->findData(static_cast<int>(current)));
}

Key KeyIn(const QComboBox* combo) {
  return static_cast<Key>(combo->currentData().toInt());
}

// Empty text means no bound. Text that is no number gives none either, but colours the field red
// until a later call finds it valid or empty.
std::optional<double> NumberIn(QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  bool ok = text.isEmpty();
  double value = 0;
  if (!text.isEmpty()) {
    // The C locale goes first, so "1.234" is a little over one even where the dot groups
    // thousands; the user's locale is tried only when that fails, as for "0,5".
    value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
  }
  edit->setStyleSheet(ok ? QString() : QStringLiteral("QLineEdit { background: #ffd8d8; }"));
  if (text.isEmpty() || !ok) return std::nullopt;
  return value;
}

// Three significant digits for the chip: 0.012345 becomes 0.0123. Only the text is rounded; the
// region's bounds keep their full precision.
QString Short(double value) {
  return QString::number(value, 'g', 3);
}

}  // namespace

MeasureBar::MeasureBar(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<::Ui::MeasureBar>()) {
  ui_->setupUi(this);
  FillKeys(ui_->cmb_bound_key, Key::FisherPAdjusted);
  FillKeys(ui_->cmb_x, Key::Support);
  FillKeys(ui_->cmb_y, Key::Conf);
  FillKeys(ui_->cmb_colour, Key::Lift);
  for (const rules::Adjust adjust :
       {rules::Adjust::Bh, rules::Adjust::Holm, rules::Adjust::Bonferroni, rules::Adjust::None}) {
    ui_->cmb_adjust->addItem(Text(rules::AdjustName(adjust)), static_cast<int>(adjust));
  }
  ui_->btn_region->hide();
  ui_->btn_picked->hide();

  for (const QString& name : QSettings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"))
                                 .value(kColumnsSetting)
                                 .toStringList()) {
    // Saved names that no longer name a key, or name one of another kind, are dropped. Holdout
    // keys are kept although no holdout is set yet, since Shape leaves them out until there is
    // one.
    const std::optional<Key> key = rules::KeyFromName(name.toStdString());
    if (key && (rules::IsCountMeasure(*key) || rules::IsHoldoutKey(*key))) {
      columns_.push_back(*key);
    }
  }

  // Connected after the widgets are filled, so building the bar emits nothing.
  for (QLineEdit* edit : {ui_->edt_bound_min, ui_->edt_bound_max}) {
    connect(edit, &QLineEdit::textChanged, this, &MeasureBar::changed);
  }
  for (QComboBox* combo : {ui_->cmb_bound_key, ui_->cmb_x, ui_->cmb_y, ui_->cmb_colour}) {
    connect(combo, &QComboBox::currentIndexChanged, this, &MeasureBar::changed);
  }
  connect(ui_->cmb_adjust, &QComboBox::currentIndexChanged, this, &MeasureBar::changed);
  connect(ui_->chk_significant, &QCheckBox::toggled, this, &MeasureBar::changed);
  connect(ui_->chk_on_holdout, &QCheckBox::toggled, this, &MeasureBar::changed);
  connect(ui_->spin_alpha, &QDoubleSpinBox::valueChanged, this, &MeasureBar::changed);
  connect(ui_->btn_columns, &QPushButton::clicked, this, &MeasureBar::ChooseColumns);
  connect(ui_->btn_region, &QPushButton::clicked, this, &MeasureBar::ClearRegion);
  connect(ui_->btn_picked, &QPushButton::clicked, this, &MeasureBar::ClearPicked);
}

MeasureBar::~MeasureBar() = default;

// Bounds are appended to those already in query, while the adjustment and the rows are
// overwritten. Applying twice to one query would therefore repeat the bounds.
void MeasureBar::Apply(rules::RuleQuery& query) const {
  rules::RuleFilter& filter = query.filter;
  const Key key = KeyIn(ui_->cmb_bound_key);
  if (const auto value = NumberIn(ui_->edt_bound_min)) filter.min.push_back({key, *value});
  if (const auto value = NumberIn(ui_->edt_bound_max)) filter.max.push_back({key, *value});
  query.adjust = static_cast<rules::Adjust>(ui_->cmb_adjust->currentData().toInt());
  if (ui_->chk_significant->isChecked()) {
    // Disabling the check box does not untick it, so holdout_ has to be tested as well.
    const bool on_holdout = holdout_ && ui_->chk_on_holdout->isChecked();
    filter.max.push_back({on_holdout ? Key::HoldoutFisherPAdjusted : Key::FisherPAdjusted,
                          ui_->spin_alpha->value()});
  }
  if (region_) {
    // The bounds use the keys stored with the region, not the current axes, so the region keeps
    // its meaning when another axis is chosen.
    filter.min.push_back({region_->x, region_->x_min});
    filter.max.push_back({region_->x, region_->x_max});
    filter.min.push_back({region_->y, region_->y_min});
    filter.max.push_back({region_->y, region_->y_max});
  }
  filter.rows = picked_;
}

ViewShape MeasureBar::Shape() const {
  ViewShape shape;
  shape.x = KeyIn(ui_->cmb_x);
  shape.y = KeyIn(ui_->cmb_y);
  shape.colour = KeyIn(ui_->cmb_colour);
  // Columns of held-out data wait for a holdout.
  for (const Key key : columns_) {
    if (holdout_ || !rules::IsHoldoutKey(key)) shape.columns.push_back(key);
  }
  return shape;
}

// Each step that alters something emits changed by itself, up to five times in one call. The
// chosen keys, the adjustment, the level and the columns stay as they are.
void MeasureBar::ClearFilters() {
  ui_->edt_bound_min->clear();
  ui_->edt_bound_max->clear();
  ui_->chk_significant->setChecked(false);
  ClearRegion();
  ClearPicked();
}

void MeasureBar::SetRegion(const PlotRegion& region) {
  region_ = region;
  ui_->btn_region->setText(tr("%1 %2–%3, %4 %5–%6 ✕")
                               .arg(Text(rules::KeyName(region.x)), Short(region.x_min),
                                    Short(region.x_max), Text(rules::KeyName(region.y)),
                                    Short(region.y_min), Short(region.y_max)));
  ui_->btn_region->show();
  emit changed();
}

void MeasureBar::ClearRegion() {
  // Without a region nothing changes, so listeners are spared a needless update.
  if (!region_) return;
  region_.reset();
  ui_->btn_region->hide();
  emit changed();
}

// An empty list still counts as a choice: picked_ is then set, the chip appears and Apply hands on
// the empty list, unlike after ClearPicked.
void MeasureBar::SetPicked(const QString& label, std::vector<rules::Row> rows) {
  picked_ = std::move(rows);
  ui_->btn_picked->setText(label + QStringLiteral(" ✕"));
  ui_->btn_picked->show();
  emit changed();
}

void MeasureBar::ClearPicked() {
  if (!picked_) return;
  picked_.reset();
  ui_->btn_picked->hide();
  emit changed();
}

// Saves the columns by name under the setting the constructor reads, in the order given.
void MeasureBar::SetColumns(std::vector<rules::Key> columns) {
  columns_ = std::move(columns);
  QStringList names;
  for (const Key key : columns_) names << Text(rules::KeyName(key));
  QSettings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel")).setValue(kColumnsSetting, names);
  emit changed();
}

void MeasureBar::ChooseColumns() {
  ColumnsDialog dialog(columns_, holdout_, this);
  if (dialog.exec() == QDialog::Accepted) SetColumns(dialog.Chosen());
}

// Emits no changed: the combos are refilled with their signals blocked and enabling a check box is
// no toggle. The caller has to read Apply and Shape again itself.
void MeasureBar::SetHoldout(bool holdout) {
  holdout_ = holdout;
  // Without held-out counts a holdout key would bound or draw nothing: its choice goes back to
  // the default.
  const auto refill = [holdout](QComboBox* combo, Key fallback) {
    // Read before FillKeys clears the combo, so that the choice survives the refill.
    const Key current = KeyIn(combo);
    FillKeys(combo, !holdout && rules::IsHoldoutKey(current) ? fallback : current, holdout);
  };
  refill(ui_->cmb_bound_key, Key::FisherPAdjusted);
  refill(ui_->cmb_x, Key::Support);
  refill(ui_->cmb_y, Key::Conf);
  refill(ui_->cmb_colour, Key::Lift);
  ui_->chk_on_holdout->setEnabled(holdout);
}

}  // namespace quorvel::ui
