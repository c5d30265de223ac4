/*
 * Builds the four-page modal settings dialog and the initialisation-byte editor, showing values
 * taken from the shared AppState and writing them back through page-level load, apply and default
 * helpers. Each page builder creates its widgets and connects them. The constructor then loads the
 * pages and disables all four APPLY buttons afterwards, so nothing loaded counts as an edit. Edits
 * mark a page pending by enabling its APPLY button, and APPLY passes the page's control values, or
 * the CODES and BAR pending copies codes_ and bar_, to its apply helper and shows any returned
 * message. The two custom-display check boxes are saved at once instead of through APPLY.
 */
#include "settings/ui/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "diag/CodeDatabase.h"
#include "displays/GaugeScale.h"
#include "displays/ui/GaugeTint.h"
#include "displays/ui/GradientBar.h"
#include "common/ui/Prompter.h"
#include "common/ui/TypedList.h"
#include "common/ui/ScreenPlacement.h"

namespace tw {

namespace {

// Every push button in both dialogs is made here, so the autoDefault rule below holds for all of
// them.
QPushButton* MakeButton(const char* name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);  // Enter in a box never presses DEFAULT
    return b;
}

// A modal dialog of fixed size with a title bar and a close box only.
void SetUpFixedDialog(QDialog* dialog, const QString& objectName, const QString& title) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // MSWindowsFixedSizeDialogHint only affects the frame; the size itself is fixed by
    // setFixedSize(sizeHint()) at the end of each constructor.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setModal(true);
}

// The DEFAULT, APPLY and CLOSE row at the foot of `column`; CLOSE closes
// `dialog`.
struct FootButtons {
    QPushButton* defaults;
    QPushButton* apply;
};
// Only DEFAULT and APPLY are returned because CLOSE is wired here; the caller must connect both.
// The APPLY button is named cmdApplyUnits in both dialogs.
FootButtons AddFootButtons(QVBoxLayout* column, QDialog* dialog, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* cmdDefault = MakeButton("cmdDefault", QStringLiteral("&DEFAULT"), parent);
    auto* cmdApply = MakeButton("cmdApplyUnits", QStringLiteral("&APPLY"), parent);
    auto* cmdClose = MakeButton("cmdClose", QStringLiteral("&CLOSE"), parent);
    row->addWidget(cmdDefault);
    row->addWidget(cmdApply);
    row->addWidget(cmdClose);
    column->addLayout(row);
    QObject::connect(cmdClose, &QPushButton::clicked, dialog, &QDialog::close);
    return {cmdDefault, cmdApply};
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// A 40×18 boxed frame that paints its palette's Window colour; setSwatch changes that colour and
// records the stored value.
QFrame* MakeSwatch(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Box);
    f->setFixedSize(40, 18);
    f->setAutoFillBackground(true);
    return f;
}

// Stored colours are 64-bit; only the low 32 bits are kept and reinterpreted as signed before
// conversion, e.g. 0x1000000FF becomes 0x000000FF.
QColor SwatchColour(qint64 colour, const QPalette& palette) {
    return StoredColourToQColor(qint32(quint32(colour & 0xFFFFFFFF)), palette);
}

// Adds the numbers 0 to last inclusive as text, so last = 6 gives seven items, "0" to "6"; the bar
// page reads them back with toInt().
void FillCombo(QComboBox* c, int last) {
    for (int i = 0; i <= last; ++i) c->addItem(QString::number(i));
}

// A list that can only be picked from: every key but Esc is dropped.
class PickOnly : public QObject {
public:
    using QObject::QObject;
    // Returning true eats the event. Only key presses are considered, so mouse picks still work,
    // and Esc alone is let through to the list.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        return static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape;
    }
};

// The index of each caption is the row passed to chooseBarColour and applyBarColourToSample, so
// this order must match that function's switch.
const char* const kBarRowLabels[7] = {"FADE BG 1:", "FADE BG 2:", "FADE FG 1:", "FADE FG 2:",
                                      "FONT COLOR:", "BACKGROUND:", "BG FORECOLOR:"};
// Captions, buttons and file labels of the CODES page share the index 0 to 3; the same index
// selects codes_.name and codes_.path.
const char* const kCodeRowCaptions[4] = {"ENGINE LIBRARY", "TRANSMISSION LIBRARY", "A/C  LIBRARY", "HICAS LIBRARY"};
const char* const kCodeRowButtons[4] = {"cmdOpenDialog", "cmdOpenDialog2", "cmdOpenDialog3", "cmdOpenDialog4"};

}  // namespace

// Pages are built before anything is loaded because the load functions write into widgets that the
// builders create.
SettingsDialog::SettingsDialog(AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter) {
    SetUpFixedDialog(this, QStringLiteral("frmSetting"), QStringLiteral("SETTINGS"));

    tabs_ = Named(new QTabWidget(this), QStringLiteral("SSTab1"));
    tabs_->addTab(buildGeneralPage(), QStringLiteral("UNITS/DELAYS"));
    tabs_->addTab(buildCodesPage(), QStringLiteral("CODES"));
    tabs_->addTab(buildGaugePage(), QStringLiteral("GAUGE"));
    tabs_->addTab(buildBarPage(), QStringLiteral("BAR"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);

    // Loading, in the order of the pages' dependencies.
    loadGeneral();
    loadCodes();
    loadGauge();
    loadBar();
    // The time-out list's items come after its text; adding the first item
    // to an empty list would replace the text.
    for (int s = 1; s <= 29; ++s) cmbTimedOut_->addItem(QString::number(s));
    SetTypedListText(cmbTimedOut_, TimeOutSecondsText(state_.Settings.TimeOutMs));
    // All four APPLY buttons start disabled whatever loading triggered, so only a later edit
    // enables one.
    cmdApplyUnits_->setEnabled(false);
    cmdApply1_->setEnabled(false);
    cmdAPPLYColor_->setEnabled(false);
    cmdApplyBar_->setEnabled(false);
    tabs_->setCurrentIndex(0);
    // From here the loading_ checks in the UNITS/DELAYS pending handler and the gauge slider
    // handler let them enable APPLY.
    loading_ = false;
    // Fixed to the size the layout asks for with every page built and loaded.
    setFixedSize(sizeHint());
    FrameFit::centre(this);  // centred on the screen, its frame included
}

// Destroyed while shown (its owner going first), the dialog is hidden here,
// while it is whole: Qt would hide it in its own destructor, after this one,
// and the typed time-out list, losing the keyboard then, says "activated" to
// handlers of a dialog already taken apart.
SettingsDialog::~SettingsDialog() { hide(); }

// ---- UNITS/DELAYS ----------------------------------------------------------------------

QWidget* SettingsDialog::buildGeneralPage() {
    // Builds the UNITS/DELAYS page and wires every control to one pending handler that enables
    // APPLY; APPLY hands the controls' state to ApplyGeneralPage and DEFAULT asks before loading
    // defaults.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* temp = Named(new QGroupBox(QStringLiteral("TEMPERATURE DEGREE:"), page), QStringLiteral("fraTemp"));
    auto* tl = new QHBoxLayout(temp);
    // Each pair of radio buttons shares its group box as parent, so auto-exclusivity ties
    // temperature buttons only to each other and speed buttons only to each other.
    optCelcius_ = Named(new QRadioButton(QStringLiteral("CELCIUS {C}"), temp), QStringLiteral("optCelcius"));
    optFarenheit_ = Named(new QRadioButton(QStringLiteral("FARENHEIT {F}"), temp), QStringLiteral("optFarenheit"));
    tl->addWidget(optCelcius_);
    tl->addWidget(optFarenheit_);
    v->addWidget(temp);

    auto* speed = Named(new QGroupBox(QStringLiteral("SPEED:"), page), QStringLiteral("fraSpeed"));
    auto* sl = new QHBoxLayout(speed);
    optMiles_ = Named(new QRadioButton(QStringLiteral("MILES {M.P.H.}"), speed), QStringLiteral("optMiles"));
    optKilometers_ =
        Named(new QRadioButton(QStringLiteral("KILOMETERS {K.P.H.}"), speed), QStringLiteral("optKilometers"));
    sl->addWidget(optMiles_);
    sl->addWidget(optKilometers_);
    v->addWidget(speed);

    auto* timeout = Named(new QGroupBox(QStringLiteral("TIMEOUT (Seconds):"), page), QStringLiteral("fraTimeOut"));
    auto* tol = new QHBoxLayout(timeout);
    cmbTimedOut_ = Named(new QComboBox(timeout), QStringLiteral("cmbTimedOut"));
    MakeTypedList(cmbTimedOut_);
    tol->addWidget(cmbTimedOut_);
    tol->addWidget(new QLabel(QStringLiteral("...10 SECONDS (DEFAULT)"), timeout));
    v->addWidget(timeout);

    auto* refresh =
        Named(new QGroupBox(QStringLiteral("REFRESH DATA DELAY (mS):"), page), QStringLiteral("fraRefresh"));
    auto* rl = new QHBoxLayout(refresh);
    txtRefreshDelay_ = Named(new QLineEdit(refresh), QStringLiteral("txtRefreshDelay"));
    // The maximum length and the validator together allow 0 to 3 digits, so 0 to 999 ms or an
    // empty box; empty text still reaches generalFromControls as it is.
    txtRefreshDelay_->setMaxLength(3);
    txtRefreshDelay_->setAlignment(Qt::AlignCenter);
    txtRefreshDelay_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), txtRefreshDelay_));
    rl->addWidget(txtRefreshDelay_);
    rl->addWidget(new QLabel(QStringLiteral("...RECOMMENDED AT 0"), refresh));
    v->addWidget(refresh);

    chkDisplay_ = Named(new QCheckBox(QStringLiteral("TURN OFF DISPLAY WARNING"), page), QStringLiteral("chkDisplay"));
    chkLog_ = Named(new QCheckBox(QStringLiteral("ENABLE CONNECTING LOGS"), page), QStringLiteral("chkLog"));
    v->addWidget(chkDisplay_);
    v->addWidget(chkLog_);
    v->addStretch(1);

    const FootButtons foot = AddFootButtons(v, this, page);
    cmdApplyUnits_ = foot.apply;

    // Runs on programmatic changes too; the loading_ check keeps the constructor's filling from
    // marking the page pending. It only ever enables APPLY; applyGeneral and defaultGeneral
    // disable it.
    const auto pending = [this] {
        if (!loading_) cmdApplyUnits_->setEnabled(true);
    };
    // clicked, not toggled, so the setChecked calls in showGeneral do not trigger it.
    for (QRadioButton* o : {optCelcius_, optFarenheit_, optMiles_, optKilometers_})
        connect(o, &QRadioButton::clicked, this, pending);
    // Both signals are needed: editTextChanged covers changes in the list's edit text and
    // activated covers a pick from the list.
    connect(cmbTimedOut_, &QComboBox::editTextChanged, this, pending);
    connect(cmbTimedOut_, &QComboBox::activated, this, pending);
    connect(txtRefreshDelay_, &QLineEdit::textChanged, this, pending);
    connect(chkDisplay_, &QCheckBox::clicked, this, pending);
    connect(chkLog_, &QCheckBox::clicked, this, pending);
    connect(cmdApplyUnits_, &QPushButton::clicked, this, &SettingsDialog::applyGeneral);
    connect(foot.defaults, &QPushButton::clicked, this, &SettingsDialog::defaultGeneral);
    return page;
}

// Converts the stored settings into the page's pending form and shows it; APPLY state is not
// touched here.
void SettingsDialog::loadGeneral() {
    const GeneralPending p = LoadGeneralPage(state_.Settings);
    showGeneral(p);
}

void SettingsDialog::showGeneral(const GeneralPending& p) {
    // Radio buttons of one group: a choice of neither needs the group's
    // exclusivity off while both are cleared.
    const auto pick = [](QRadioButton* a, QRadioButton* b, int which) {
        a->setAutoExclusive(false);
        b->setAutoExclusive(false);
        a->setChecked(which == 1);
        b->setChecked(which == 2);
        a->setAutoExclusive(true);
        b->setAutoExclusive(true);
    };
    // which is 1 for the first button, 2 for the second and 0 for neither; e.g. Temp::None gives 0
    // and both temperature buttons end unchecked.
    pick(optFarenheit_, optCelcius_,
         p.temp == GeneralPending::Temp::Fahrenheit ? 1 : p.temp == GeneralPending::Temp::Celsius ? 2 : 0);
    pick(optMiles_, optKilometers_,
         p.speed == GeneralPending::Speed::Mph ? 1 : p.speed == GeneralPending::Speed::Kph ? 2 : 0);
    chkDisplay_->setChecked(p.displayWarningOff);
    chkLog_->setChecked(p.connectingLogOn);
    // These text changes fire the pending handler, so once loading is over a call from
    // defaultGeneral enables APPLY until that function disables it again.
    SetTypedListText(cmbTimedOut_, p.timeOutText);
    txtRefreshDelay_->setText(p.refreshDelayText);
}

// The inverse of showGeneral: a group with neither button checked gives None, and the two text
// fields are passed on as typed.
GeneralPending SettingsDialog::generalFromControls() const {
    GeneralPending p;
    p.temp = optFarenheit_->isChecked()  ? GeneralPending::Temp::Fahrenheit
             : optCelcius_->isChecked() ? GeneralPending::Temp::Celsius
                                        : GeneralPending::Temp::None;
    p.speed = optMiles_->isChecked()        ? GeneralPending::Speed::Mph
              : optKilometers_->isChecked() ? GeneralPending::Speed::Kph
                                            : GeneralPending::Speed::None;
    p.timeOutText = cmbTimedOut_->currentText();
    p.refreshDelayText = txtRefreshDelay_->text();
    p.displayWarningOff = chkDisplay_->isChecked();
    p.connectingLogOn = chkLog_->isChecked();
    return p;
}

// Shows the result's message, if any, with an exclamation icon; a result without one shows
// nothing, so it is also called on success paths.
void SettingsDialog::showFailure(const ApplyResult& r) {
    if (r.message) prompter_.message(this, {r.message->text, r.message->title, Prompter::Icon::Exclamation});
}

// A refused result leaves APPLY enabled so the edits can be retried. Otherwise APPLY is disabled,
// the refresh-delay panel text is resent from the new settings, and a message that came with an
// accepted result is still shown.
void SettingsDialog::applyGeneral() {
    const ApplyResult r = ApplyGeneralPage(state_, generalFromControls());
    if (r.outcome == ApplyOutcome::Refused) {
        showFailure(r);
        return;
    }
    cmdApplyUnits_->setEnabled(false);
    emit refreshDelayPanel(RefreshDelayPanelText(state_.Settings));
    showFailure(r);
}

// Only a Yes answer continues; any other answer returns with nothing changed. DefaultGeneralPage
// receives the current controls and returns what to show.
void SettingsDialog::defaultGeneral() {
    if (prompter_.message(this,
                          {QStringLiteral("Are You Sure You Want To Load Default Settings"), QStringLiteral("Confirm"),
                           Prompter::Icon::Question},
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const GeneralPending shown = DefaultGeneralPage(state_, generalFromControls());
    showGeneral(shown);
    emit refreshDelayPanel(RefreshDelayPanelText(state_.Settings));
    // Disabled last because the text changes made by showGeneral above re-enable APPLY through the
    // pending handler.
    cmdApplyUnits_->setEnabled(false);
}

// ---- CODES ---------------------------------------------------------------------------

QWidget* SettingsDialog::buildCodesPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* use = Named(new QGroupBox(QStringLiteral("USE TROUBLE CODES LIBRARY FROM:"), page), QStringLiteral("fraUse"));
    auto* ul = new QGridLayout(use);
    optIntProgram_ =
        Named(new QRadioButton(QStringLiteral("INTERNAL PROGRAM (133 CODES)"), use), QStringLiteral("optIntProgram"));
    optUserDatabase_ = Named(new QRadioButton(QStringLiteral("USER DATABASE"), use), QStringLiteral("optUserDatabase"));
    ul->addWidget(optIntProgram_, 0, 0, 1, 2);
    ul->addWidget(optUserDatabase_, 1, 0, 1, 2);
    // Row i uses grid rows 2+2i for caption and button and 3+2i for the file label, so i = 3 uses
    // rows 8 and 9; label names run Label1_0 to Label1_7 in the same order.
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(kCodeRowCaptions[i]), use);
        caption->setObjectName(QStringLiteral("Label1_%1").arg(i * 2));
        cmdOpenDialog_[size_t(i)] = MakeButton(kCodeRowButtons[i], QStringLiteral("..."), use);
        cmdOpenDialog_[size_t(i)]->setFixedWidth(30);
        fileLabels_[size_t(i)] = Named(new QLabel(use), QStringLiteral("Label1_%1").arg(i * 2 + 1));
        // Plain text, so a file name is never read as rich text.
        fileLabels_[size_t(i)]->setTextFormat(Qt::PlainText);
        ul->addWidget(caption, 2 + i * 2, 0);
        ul->addWidget(cmdOpenDialog_[size_t(i)], 2 + i * 2, 1);
        ul->addWidget(fileLabels_[size_t(i)], 3 + i * 2, 0, 1, 2);
        // i is captured by value, so each button passes its own row.
        connect(cmdOpenDialog_[size_t(i)], &QPushButton::clicked, this, [this, i] { chooseDatabase(i); });
    }
    v->addWidget(use);

    auto* create = Named(new QGroupBox(QStringLiteral("CREATE/OPEN DATABASE CODES:"), page), QStringLiteral("fraCreate"));
    auto* cl = new QHBoxLayout(create);
    auto* command1 = MakeButton("Command1", QStringLiteral("..."), create);
    command1->setFixedWidth(30);
    cl->addWidget(command1);
    cl->addStretch(1);
    v->addWidget(create);

    chkAlertCodes_ =
        Named(new QCheckBox(QStringLiteral("CONFIRM CLEAR CODES MESSAGE"), page), QStringLiteral("chkAlertCodes"));
    v->addWidget(chkAlertCodes_);
    v->addStretch(1);
    cmdApply1_ = MakeButton("cmdApply1", QStringLiteral("&APPLY"), page);
    v->addWidget(cmdApply1_, 0, Qt::AlignRight);

    connect(optIntProgram_, &QRadioButton::clicked, this, [this] { codesOptionClicked(false); });
    connect(optUserDatabase_, &QRadioButton::clicked, this, [this] { codesOptionClicked(true); });
    // No loading_ check is needed: setChecked in loadCodes does not emit clicked.
    connect(chkAlertCodes_, &QCheckBox::clicked, this, [this] { cmdApply1_->setEnabled(true); });
    connect(cmdApply1_, &QPushButton::clicked, this, &SettingsDialog::applyCodes);
    connect(command1, &QPushButton::clicked, this, &SettingsDialog::closeForEditor);
    return page;
}

// Each label shows CodeFileLabel of its name, even an empty one; codesOptionClicked compares
// against CodeFileLabel(QString()) to find empty rows.
void SettingsDialog::showCodeLabels(const std::array<QString, 4>& names) {
    for (int i = 0; i < 4; ++i) fileLabels_[size_t(i)]->setText(CodeFileLabel(names[size_t(i)]));
}

// codes_ holds the pending CODES state between clicks. The pickers and labels are enabled only
// while the user database is chosen, and the labels show the stored CodeDbName.
void SettingsDialog::loadCodes() {
    codes_ = LoadCodesPage(state_.Settings);
    (codes_.userDatabase ? optUserDatabase_ : optIntProgram_)->setChecked(true);
    for (int i = 0; i < 4; ++i) {
        cmdOpenDialog_[size_t(i)]->setEnabled(codes_.userDatabase);
        fileLabels_[size_t(i)]->setEnabled(codes_.userDatabase);
    }
    showCodeLabels(state_.Settings.CodeDbName);
    chkAlertCodes_->setChecked(codes_.confirmClear);
}

// Choosing the internal program marks APPLY only when the stored setting still uses the database,
// so there is a change to save; otherwise APPLY is left as it was. Choosing the user database
// enables APPLY only if some label shows a file, e.g. four empty-name labels leave it disabled.
void SettingsDialog::codesOptionClicked(bool user) {
    for (int i = 0; i < 4; ++i) {
        cmdOpenDialog_[size_t(i)]->setEnabled(user);
        fileLabels_[size_t(i)]->setEnabled(user);
    }
    if (!user) {
        if (state_.Settings.UseCodeDatabase) cmdApply1_->setEnabled(true);
        return;
    }
    bool any = false;
    for (QLabel* l : fileLabels_) any = any || l->text() != CodeFileLabel(QString());
    cmdApply1_->setEnabled(any);
}

// The file dialog starts in the "Code Database" data folder. A name that passes the template check
// is refused with a message and changes nothing. Otherwise only the pending row and its label
// change; settings are written by applyCodes.
void SettingsDialog::chooseDatabase(int row) {
    const QString path = prompter_.openFileName(this, QStringLiteral("Database"), state_.dataPath(QStringLiteral("Code Database")),
                                                CodeDatabase::FileFilter());
    if (path.isEmpty()) return;  // cancelled
    // Only the file name becomes the row's name; the full path goes to codes_.path.
    const QString title = QFileInfo(path).fileName();
    if (IsCodeTemplateName(title)) {
        prompter_.message(this, {QStringLiteral("Cannot Use Create.mdb As Its For Creating New Codes List"),
                                 QStringLiteral("OBD TARNWELL NISSAN"), Prompter::Icon::Exclamation});
        return;
    }
    fileLabels_[size_t(row)]->setText(CodeFileLabel(title));
    codes_.name[size_t(row)] = title;
    codes_.path[size_t(row)] = path;
    cmdApply1_->setEnabled(true);
}

// APPLY is disabled before the outcome is known. The labels are then redrawn from the stored
// names, so they show what the settings hold after the call.
void SettingsDialog::applyCodes() {
    cmdApply1_->setEnabled(false);
    codes_.userDatabase = optUserDatabase_->isChecked();
    codes_.confirmClear = chkAlertCodes_->isChecked();
    CodesPending p = codes_;
    // With neither option checked, the copy p keeps the stored choice, while codes_ keeps false
    // from the line above.
    if (!optUserDatabase_->isChecked() && !optIntProgram_->isChecked()) p.userDatabase = state_.Settings.UseCodeDatabase;
    const ApplyResult r = ApplyCodesPage(state_, p);
    showCodeLabels(state_.Settings.CodeDbName);
    showFailure(r);
}

// Closes first, then signals, so the editor is requested with this modal dialog already hidden.
void SettingsDialog::closeForEditor() {
    close();
    emit codeEditorRequested();
}

// ---- GAUGE ---------------------------------------------------------------------------

QWidget* SettingsDialog::buildGaugePage() {
    // The left column holds the custom-display switch, colour swatch and picker, R/G/B sliders
    // with value labels, and the draw-mode list; the right shows the sample redrawn by
    // updateGaugeSample.
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    chkFillColor_ = Named(new QCheckBox(QStringLiteral("CUSTOM GAUGE DISPLAY"), page), QStringLiteral("chkFillColor"));
    left->addWidget(chkFillColor_);
    auto* fill = new QHBoxLayout;
    fill->addWidget(new QLabel(QStringLiteral("FILL COLOR:"), page));
    shape1_ = MakeSwatch(QStringLiteral("Shape1"), page);
    fill->addWidget(shape1_);
    cmdFillColor_ = MakeButton("cmdFillColor", QStringLiteral("..."), page);
    cmdFillColor_->setFixedWidth(30);
    fill->addWidget(cmdFillColor_);
    fill->addStretch(1);
    left->addLayout(fill);
    const char* names[3] = {"sldRed", "sldGreen", "sldBlue"};
    const char* letters[3] = {"R", "G", "B"};
    // Object-name suffixes for the R, G and B value labels: Label1_10, Label1_14 and Label1_15.
    const int labelIndex[3] = {10, 14, 15};
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(letters[i]), page));
        sliders_[size_t(i)] = Named(new QSlider(Qt::Horizontal, page), QString::fromLatin1(names[i]));
        sliders_[size_t(i)]->setRange(0, 255);
        row->addWidget(sliders_[size_t(i)]);
        sliderLabels_[size_t(i)] = Named(new QLabel(QStringLiteral("-"), page), QStringLiteral("Label1_%1").arg(labelIndex[i]));
        sliderLabels_[size_t(i)]->setMinimumWidth(28);
        row->addWidget(sliderLabels_[size_t(i)]);
        left->addLayout(row);
        // A slider move rebuilds the colour from all three values and passes moveSliders false
        // because the sliders already hold it. settingSliders_ stops re-entry while setGaugeColour
        // moves the sliders; otherwise each setValue would come back here before the other sliders
        // were updated.
        connect(sliders_[size_t(i)], &QSlider::valueChanged, this, [this] {
            if (settingSliders_) return;
            setGaugeColour(ColourFromParts(sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value()), false);
            if (!loading_) cmdAPPLYColor_->setEnabled(true);
        });
    }
    auto* mode = new QHBoxLayout;
    mode->addWidget(new QLabel(QStringLiteral("DRAW MODE:"), page));
    cmbDrawMode_ = Named(new QComboBox(page), QStringLiteral("cmbDrawMode"));
    // The filter is parented to the list, so it is deleted with it.
    cmbDrawMode_->installEventFilter(new PickOnly(cmbDrawMode_));
    mode->addWidget(cmbDrawMode_);
    left->addLayout(mode);
    left->addStretch(1);
    cmdAPPLYColor_ = MakeButton("cmdAPPLYColor", QStringLiteral("&APPLY"), page);
    left->addWidget(cmdAPPLYColor_, 0, Qt::AlignRight);
    h->addLayout(left);
    picture5_ = Named(new QLabel(page), QStringLiteral("Picture5"));
    picture5_->setAlignment(Qt::AlignCenter);
    h->addWidget(picture5_);

    connect(chkFillColor_, &QCheckBox::clicked, this, &SettingsDialog::customGaugeClicked);
    connect(cmdFillColor_, &QPushButton::clicked, this, &SettingsDialog::chooseGaugeColour);
    // activated fires only on a user pick, so no loading_ check is needed here.
    connect(cmbDrawMode_, &QComboBox::activated, this, [this] {
        updateGaugeSample();
        cmdAPPLYColor_->setEnabled(true);
    });
    connect(cmdAPPLYColor_, &QPushButton::clicked, this, &SettingsDialog::applyGauge);
    return page;
}

// Colours the box through SwatchColour with the dialog's palette and keeps the raw 64-bit value in
// its "colour" property.
void SettingsDialog::setSwatch(QFrame* swatch, qint64 colour) {
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, SwatchColour(colour, palette()));
    swatch->setPalette(p);
    swatch->setProperty("colour", colour);
}

// Keeps gaugeColour_, the swatch, the value labels, optionally the sliders, and the sample in
// step. The sliders read the labels that showColourParts has just written, so that order matters:
// parts 10, 20 and 30 go to the labels first, then the sliders read 10, 20 and 30.
void SettingsDialog::setGaugeColour(qint64 colour, bool moveSliders) {
    gaugeColour_ = colour;
    setSwatch(shape1_, colour);
    showColourParts();
    if (moveSliders) {
        settingSliders_ = true;
        for (int i = 0; i < 3; ++i) sliders_[size_t(i)]->setValue(sliderLabels_[size_t(i)]->text().toInt());
        settingSliders_ = false;
    }
    updateGaugeSample();
}

void SettingsDialog::showColourParts() {
    const std::array<int, 3> parts = ColourParts(gaugeColour_);
    for (int i = 0; i < 3; ++i) sliderLabels_[size_t(i)]->setText(QString::number(parts[size_t(i)]));
}

void SettingsDialog::updateGaugeSample() {
    // A non-empty list showing a name not in GaugeDrawModeNames falls back to MASK PEN; an empty
    // list, before loadGauge adds items, is left alone.
    if (cmbDrawMode_->count() > 0 && GaugeDrawModeNames().indexOf(cmbDrawMode_->currentText()) < 0)
        cmbDrawMode_->setCurrentText(QStringLiteral("MASK PEN"));
    // The list's "tag" property holds the shown mode's numeric code as text.
    cmbDrawMode_->setProperty("tag", QString::number(GaugeDrawModeCode(cmbDrawMode_->currentText())));
    const QImage sample =
        GaugeTintSample(chkFillColor_->isChecked(), QString::number(gaugeColour_), cmbDrawMode_->currentText());
    // Scaled to fit 180×180 while keeping the aspect ratio, e.g. a 360×240 sample becomes 180×120.
    picture5_->setPixmap(QPixmap::fromImage(sample.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The colour is set before the draw-mode list has items, so the first sample uses an empty mode;
// the final updateGaugeSample redraws it once a mode is selected.
void SettingsDialog::loadGauge() {
    setGaugeColour(LeadingWhole(state_.Settings.GaugeFill), true);
    chkFillColor_->setChecked(state_.Settings.CustomGaugeColor);
    const bool on = state_.Settings.CustomGaugeColor;
    cmdFillColor_->setEnabled(on);
    for (QSlider* s : sliders_) s->setEnabled(on);
    cmbDrawMode_->setEnabled(on);
    cmbDrawMode_->addItems(GaugeDrawModeNames());
    const int i = int(GaugeDrawModeNames().indexOf(state_.Settings.GaugeDrawMode));
    // A stored mode not in the list selects MASK PEN instead.
    cmbDrawMode_->setCurrentIndex(i >= 0 ? i : int(GaugeDrawModeNames().indexOf(QStringLiteral("MASK PEN"))));
    updateGaugeSample();
}

// Enables the picker, sliders and list to match the box and redraws the sample; APPLY state is not
// changed.
void SettingsDialog::customGaugeClicked(bool on) {
    cmdFillColor_->setEnabled(on);
    for (QSlider* s : sliders_) s->setEnabled(on);
    cmbDrawMode_->setEnabled(on);
    SetCustomGaugeColour(state_, on);  // saved at once; a failed write keeps the run's value
    updateGaugeSample();
}

// A cancelled picker gives no value and changes nothing. A pick also moves the sliders, and
// settingSliders_ keeps them from re-entering their handler.
void SettingsDialog::chooseGaugeColour() {
    const std::optional<qint64> c = prompter_.colour(this, gaugeColour_);
    if (!c) return;
    setGaugeColour(*c, true);
    cmdAPPLYColor_->setEnabled(true);
}

// APPLY is disabled whatever the result; any message in the result is shown.
void SettingsDialog::applyGauge() {
    cmdAPPLYColor_->setEnabled(false);
    showFailure(ApplyGaugePage(state_, gaugeColour_, cmbDrawMode_->currentText()));
}

// ---- BAR -------------------------------------------------------------------------------

QWidget* SettingsDialog::buildBarPage() {
    // Two sample frames, only one visible at a time: the gradient bar when the custom display is
    // on, otherwise a plain progress bar. Colour rows and style lists below update the gradient
    // sample at once and mark APPLY.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    const auto sampleFrame = [page](const QString& name) {
        auto* f = new QGroupBox(QStringLiteral("SAMPLE"), page);
        f->setObjectName(name);
        return f;
    };
    auto* gradient = sampleFrame(QStringLiteral("fraSampleNew"));
    gradientFrame_ = gradient;
    // Auto-fill lets row 5 (BACKGROUND) recolour this frame through its Window palette role.
    gradient->setAutoFillBackground(true);
    auto* gl = new QGridLayout(gradient);
    prgBarNew_ = Named(new GradientBar(gradient), QStringLiteral("prgBarNew"));
    // Both samples run from 0 to 10000 and sit at half, matching their 0 and 10000 scale labels.
    prgBarNew_->setMaximum(10000);
    prgBarNew_->setValue(5000);
    prgBarNew_->setFont(PointFont(FontRole::Serif, 18, false));
    prgBarNew_->setMinimumHeight(30);
    gradientScale_[0] = Named(new QLabel(QStringLiteral("0"), gradient), QStringLiteral("Label1_34"));
    gradientScale_[1] = Named(new QLabel(QStringLiteral("10000"), gradient), QStringLiteral("Label2"));
    gl->addWidget(prgBarNew_, 0, 0, 1, 2);
    gl->addWidget(gradientScale_[0], 1, 0, Qt::AlignLeft);
    gl->addWidget(gradientScale_[1], 1, 1, Qt::AlignRight);
    auto* plain = sampleFrame(QStringLiteral("fraSampleOld"));
    plainFrame_ = plain;
    auto* pl = new QGridLayout(plain);
    prgBarOld_ = Named(new QProgressBar(plain), QStringLiteral("prgBarOld"));
    prgBarOld_->setRange(0, 10000);
    prgBarOld_->setValue(5000);
    prgBarOld_->setTextVisible(false);
    prgBarOld_->setMinimumHeight(30);
    pl->addWidget(prgBarOld_, 0, 0, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("0"), plain), 1, 0, Qt::AlignLeft);
    pl->addWidget(new QLabel(QStringLiteral("10000"), plain), 1, 1, Qt::AlignRight);
    v->addWidget(gradient);
    v->addWidget(plain);

    chkBarFill_ = Named(new QCheckBox(QStringLiteral("CUSTOM BAR DISPLAY"), page), QStringLiteral("chkBarFill"));
    v->addWidget(chkBarFill_);

    auto* rows = new QGridLayout;
    // Row i holds caption i, Command3_i and Shape3_i; the row index is what chooseBarColour
    // receives.
    for (int i = 0; i < 7; ++i) {
        rows->addWidget(new QLabel(QString::fromLatin1(kBarRowLabels[i]), page), i, 0);
        // The empty name is replaced by the numbered one on the next line.
        command3_[size_t(i)] = MakeButton("", QStringLiteral("..."), page);
        command3_[size_t(i)]->setObjectName(QStringLiteral("Command3_%1").arg(i));
        command3_[size_t(i)]->setFixedWidth(30);
        rows->addWidget(command3_[size_t(i)], i, 1);
        shape3_[size_t(i)] = MakeSwatch(QStringLiteral("Shape3_%1").arg(i), page);
        rows->addWidget(shape3_[size_t(i)], i, 2);
        connect(command3_[size_t(i)], &QPushButton::clicked, this, [this, i] { chooseBarColour(i); });
    }
    // Shares grid row 6 with BG FORECOLOR, in a fourth column.
    rows->addWidget(new QLabel(QStringLiteral("(CLASSIC VIEW ONLY)"), page), 6, 3);
    v->addLayout(rows);

    auto* lists = new QGridLayout;
    // Captures page and lists by reference, so it is only usable inside this function. The label
    // goes to column 2*col and the list to 2*col+1, e.g. FADE STYLE sits in row 1, columns 2 and
    // 3.
    const auto list = [&](QComboBox*& c, const char* name, const char* label, int last, int row, int col) {
        c = Named(new QComboBox(page), QString::fromLatin1(name));
        FillCombo(c, last);
        c->installEventFilter(new PickOnly(c));
        lists->addWidget(new QLabel(QString::fromLatin1(label), page), row, col * 2);
        lists->addWidget(c, row, col * 2 + 1);
        // A pick restyles the sample from all four lists at once and marks APPLY.
        connect(c, &QComboBox::activated, this, [this] {
            cmdApplyBar_->setEnabled(true);
            applyBarStyles();
        });
    };
    // Item ranges: BLEND and BORDER STYLE 0 to 6, FADE 0 to 2, FADE STYLE 0 to 1.
    list(cmbBlend_, "cmbBlend", "BLEND:", 6, 0, 0);
    list(cmbBorderStyle_, "cmbBorderStyle", "BORDER STYLE:", 6, 1, 0);
    list(cmbFade_, "cmbFade", "FADE:", 2, 0, 1);
    list(cmbFadeStyle_, "cmbFadeStyle", "FADE STYLE:", 1, 1, 1);
    v->addLayout(lists);
    cmdApplyBar_ = MakeButton("cmdApplyBar", QStringLiteral("&APPLY"), page);
    v->addWidget(cmdApplyBar_, 0, Qt::AlignRight);

    connect(chkBarFill_, &QCheckBox::clicked, this, &SettingsDialog::customBarClicked);
    connect(cmdApplyBar_, &QPushButton::clicked, this, &SettingsDialog::applyBar);
    return page;
}

// Sends one pending colour to the sample part its row names: rows 0 and 1 are the two backgrounds,
// 2 and 3 the two fills, 4 the text, 5 the frame background, and 6 the text of the frame and both
// scale labels. Each pair keeps its other member, so rows can be set one at a time in any order.
void SettingsDialog::applyBarColourToSample(int row) {
    const QColor c = SwatchColour(bar_.colours[size_t(row)], palette());
    switch (row) {
        case 0: prgBarNew_->setBackgroundColours(c, prgBarNew_->background2()); break;
        case 1: prgBarNew_->setBackgroundColours(prgBarNew_->background1(), c); break;
        case 2: prgBarNew_->setFillColours(c, prgBarNew_->fill2()); break;
        case 3: prgBarNew_->setFillColours(prgBarNew_->fill1(), c); break;
        case 4: prgBarNew_->setTextColour(c); break;
        case 5: {
            QPalette p = gradientFrame_->palette();
            p.setColor(QPalette::Window, c);
            gradientFrame_->setPalette(p);
            break;
        }
        case 6: {
            for (QWidget* w : {static_cast<QWidget*>(gradientFrame_), static_cast<QWidget*>(gradientScale_[0]),
                               static_cast<QWidget*>(gradientScale_[1])}) {
                QPalette p = w->palette();
                p.setColor(QPalette::WindowText, c);
                w->setPalette(p);
            }
            break;
        }
        default: break;
    }
}

// Reads each list's shown text as a number; the lists hold only the digit items FillCombo added.
void SettingsDialog::applyBarStyles() {
    prgBarNew_->setBlend(cmbBlend_->currentText().toInt());
    prgBarNew_->setBorderStyle(cmbBorderStyle_->currentText().toInt());
    prgBarNew_->setFade(cmbFade_->currentText().toInt());
    prgBarNew_->setFadeStyle(cmbFadeStyle_->currentText().toInt());
}

// Each colour row updates its swatch and the sample. The lists are then selected by stored text,
// but the sample is styled from the stored text through LeadingWhole rather than from the lists.
void SettingsDialog::loadBar() {
    bar_ = LoadBarPage(state_.Settings);
    for (int i = 0; i < 7; ++i) {
        setSwatch(shape3_[size_t(i)], bar_.colours[size_t(i)]);
        applyBarColourToSample(i);
    }
    cmbBlend_->setCurrentText(bar_.blend);
    cmbBorderStyle_->setCurrentText(bar_.border);
    cmbFade_->setCurrentText(bar_.fade);
    cmbFadeStyle_->setCurrentText(bar_.fadeStyle);
    prgBarNew_->setBlend(int(LeadingWhole(bar_.blend)));
    prgBarNew_->setBorderStyle(int(LeadingWhole(bar_.border)));
    prgBarNew_->setFade(int(LeadingWhole(bar_.fade)));
    prgBarNew_->setFadeStyle(int(LeadingWhole(bar_.fadeStyle)));
    chkBarFill_->setChecked(state_.Settings.BarCustomShow);
    // Called directly because setChecked does not emit clicked, so customBarClicked does not run
    // and nothing is saved while loading.
    showBarControls(state_.Settings.BarCustomShow);
}

// Swaps which sample frame shows, and enables the colour buttons and style lists only for the
// custom display.
void SettingsDialog::showBarControls(bool on) {
    gradientFrame_->setVisible(on);
    plainFrame_->setVisible(!on);
    for (QPushButton* b : command3_) b->setEnabled(on);
    for (QComboBox* c : {cmbBlend_, cmbBorderStyle_, cmbFade_, cmbFadeStyle_}) c->setEnabled(on);
}

// Only visibility and the saved flag change; the pending bar_ colours and APPLY state stay as they
// are.
void SettingsDialog::customBarClicked(bool on) {
    showBarControls(on);
    SetCustomBarShow(state_, on);  // saved at once; a failed write keeps the run's value
}

// The picker starts at the row's pending colour. A pick updates bar_, the swatch and that one part
// of the sample, and marks APPLY; nothing is saved until applyBar.
void SettingsDialog::chooseBarColour(int row) {
    const std::optional<qint64> c = prompter_.colour(this, bar_.colours[size_t(row)]);
    if (!c) return;
    bar_.colours[size_t(row)] = *c;
    setSwatch(shape3_[size_t(row)], *c);
    applyBarColourToSample(row);
    cmdApplyBar_->setEnabled(true);
}

// Combines the pending colours in bar_ with the lists' current texts. APPLY stays enabled unless
// the outcome is Applied, so a refused apply can be retried.
void SettingsDialog::applyBar() {
    BarPending p = bar_;
    p.blend = cmbBlend_->currentText();
    p.border = cmbBorderStyle_->currentText();
    p.fade = cmbFade_->currentText();
    p.fadeStyle = cmbFadeStyle_->currentText();
    const ApplyResult r = ApplyBarPage(state_, p);
    if (r.outcome == ApplyOutcome::Applied) cmdApplyBar_->setEnabled(false);
    showFailure(r);
}

// ---- Initialisation-byte editor ---------------------------------------------------------

InitBytesDialog::InitBytesDialog(AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter) {
    // Builds five rows of three boxes, fills them from state_.Init with filling_ set, then
    // disables APPLY so the fill does not count as an edit.
    SetUpFixedDialog(this, QStringLiteral("frmInitialize"), QStringLiteral("INITIALIZATION SETTINGS"));

    auto* v = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    const char* prefixes[5] = {"txtEngine", "txtAT", "txtHicas", "txtAC", "txtAirbag"};
    QFont bold = font();
    bold.setBold(true);
    // Box (r, b) is stored at boxes_[r*3+b] and named after its row prefix plus b+1; e.g. row 2,
    // box 0 is index 6, txtHicas1.
    for (int r = 0; r < 5; ++r) {
        auto* caption = new QLabel(InitRowCaption(r), frame);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, r, 0);
        for (int b = 0; b < 3; ++b) {
            auto* e = new QLineEdit(frame);
            e->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefixes[r])).arg(b + 1));
            // Two characters per box.
            e->setMaxLength(2);
            e->setAlignment(Qt::AlignCenter);
            e->setFont(bold);
            e->setFixedWidth(40);
            // The dialog watches each box's events so eventFilter can select the text on focus.
            e->installEventFilter(this);
            grid->addWidget(e, r, b + 1);
            boxes_[size_t(r * 3 + b)] = e;
            // Every text change, including the constructor's fill and setDefaults, runs upperCase
            // and so enables APPLY.
            connect(e, &QLineEdit::textChanged, this, [this, e] { upperCase(e); });
        }
    }
    v->addWidget(frame);
    auto* note = new QLabel(QStringLiteral("Incorrect Settings Will  Result Inaccurate Data!"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(note);
    const FootButtons foot = AddFootButtons(v, this, this);
    cmdApply_ = foot.apply;
    connect(cmdApply_, &QPushButton::clicked, this, [this] { apply(); });
    connect(foot.defaults, &QPushButton::clicked, this, &InitBytesDialog::setDefaults);

    filling_ = true;
    const InitBoxes texts = LoadInitBoxes(state_.Init);
    for (int i = 0; i < 15; ++i) boxes_[size_t(i)]->setText(texts[size_t(i)]);
    filling_ = false;
    // Disabled after filling because each setText above enabled it through upperCase.
    cmdApply_->setEnabled(false);
    setFixedSize(sizeHint());
}

// Returns all fifteen texts in boxes_ order, row by row.
InitBoxes InitBytesDialog::boxTexts() const {
    InitBoxes t;
    for (int i = 0; i < 15; ++i) t[size_t(i)] = boxes_[size_t(i)]->text();
    return t;
}

// Converts to upper case and puts the caret back, since setText moves it to the end; e.g. typing
// "a" after "1" gives "1A" with the caret still at 2.
void InitBytesDialog::upperCase(QLineEdit* box) {
    const QString upper = box->text().toUpper();
    if (upper != box->text()) {
        const int caret = box->cursorPosition();
        box->setText(upper);  // runs this again with nothing left to change
        box->setCursorPosition(caret);
    }
    cmdApply_->setEnabled(true);
}

// The selection is posted with a zero-delay timer so it runs after the line edit's own focus
// handling. The event is always passed on, never eaten.
bool InitBytesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

// A refusal from ApplyInitBoxes is shown and leaves APPLY enabled; the return value says whether
// the boxes were applied.
bool InitBytesDialog::apply() {
    if (const std::optional<SettingsMessage> refusal = ApplyInitBoxes(state_, boxTexts())) {
        prompter_.message(this, {refusal->text, refusal->title, Prompter::Icon::Exclamation});
        return false;
    }
    cmdApply_->setEnabled(false);
    return true;
}

// The current boxes are tested for the priority sequence before being overwritten, so the signal
// depends on what was typed, not on the defaults. No confirmation is asked, and the defaults are
// applied at once.
void InitBytesDialog::setDefaults() {
    if (IsPrioritySequence(boxTexts())) emit priorityItemsRevealed();
    const InitBoxes d = DefaultInitBoxes();
    for (int i = 0; i < 15; ++i) boxes_[size_t(i)]->setText(d[size_t(i)]);
    apply();
}

}  // namespace tw
