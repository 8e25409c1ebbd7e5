/*
 * Lets the user pick a graphics device, a display mode and a 3D sound provider, and writes the
 * choice to a file. m_lists holds the state: the handlers pass the user's selections into it, and
 * the Show methods copy its entries and selections back to the widgets. m_fFilling keeps that
 * copying from being taken for user input. The constructor only builds empty controls, so Open has
 * to run to fill them. OK writes the file and ends the dialog with IDC_OK; Cancel, an empty device
 * list and a failed write end it as rejected.
 */
#include "setup/SetupDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "setup/SetupArt.h"

namespace
{
// The dialog is laid out in dialog units of its font, MS Sans Serif 8 (or
// the sans font that stands in for it). The widths and heights below are
// units; BaseUnitsOf measures the font in pixels, and the controls are placed
// at units * average character width / 4 across and units * character
// height / 8 down, as dialog templates are.
const char* const DIALOG_FONT = "MS Sans Serif";
const int DIALOG_FONT_POINTS = 8;
const int DIALOG_WIDTH = 402;
const int DIALOG_HEIGHT = 177;
const int SPLASH_WIDTH = 200;
const int SPLASH_HEIGHT = 138;
// A drop-down list's height in the template includes its open list.
const int DROP_DOWN_HEIGHT = 152;

const char* const DIALOG_CAPTION = "Karrowen 8 Setup";
const char* const DRIVERS_NOTE = "Please ensure that you have the most up-to-date drivers for your "
                                 "3D graphics card and sound card installed.";
const char* const MANUFACTURER_NOTE =
    " Many problems encountered with games can be fixed by obtaining the newest drivers from the "
    "web site of the manufacturer or reference drivers from the chipset producer.";
const char* const NO_DEVICES_MESSAGE = "No usable 3D devices found in the DLL directory!";
const char* const ERROR_TITLE = "Error";

QFont DialogFont()
{
    QFont font(DIALOG_FONT, DIALOG_FONT_POINTS);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The picture shown while the devices load, centred over the dialog's
// place, without a caption.
std::unique_ptr<QLabel> ShowSplash(const DialogBaseUnits& base, const QRect& dialogArea)
{
    int cx = DialogUnitsToPixelsX(SPLASH_WIDTH, base);
    int cy = DialogUnitsToPixelsY(SPLASH_HEIGHT, base);
    auto pSplash = std::make_unique<QLabel>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    pSplash->setObjectName("splash");
    pSplash->setPixmap(SetupSplashPicture(cx, cy));
    pSplash->setFixedSize(cx, cy);
    pSplash->move(dialogArea.center() - QPoint(cx / 2, cy / 2));
    pSplash->show();
    // Paints at once. Open goes straight on to fill the lists without returning to the event loop,
    // so a normal queued paint would come too late.
    pSplash->repaint();
    return pSplash;
}
} // namespace

// The sources are passed by reference and stay the caller's; the providers must outlive the
// dialog, whose destructor shuts them down.
SetupDialog::SetupDialog(IDeviceSource& devices, IProviderSource& providers,
                         std::string zConfigPath, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_lists(devices, providers), m_providers(providers), m_zConfigPath(std::move(zConfigPath))
{
    setObjectName("setupDialog");
    setFont(DialogFont());
    // Measured after setFont and before any sizing, since every conversion below reads
    // m_baseUnits. With a base of 6 by 13 the dialog becomes 603 by 288 pixels.
    m_baseUnits = BaseUnitsOf(font());
    setWindowTitle(DIALOG_CAPTION);
    setWindowIcon(SetupIcon());
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(DialogUnitsToPixelsX(DIALOG_WIDTH, m_baseUnits),
                 DialogUnitsToPixelsY(DIALOG_HEIGHT, m_baseUnits));
    CreateControls();
}

// The sound library runs from the list filling until the window goes.
SetupDialog::~SetupDialog()
{
    // This runs even if Open was never called. Both AilProviderSource and OpenALProviderSource
    // accept that, and a second Shutdown from their own destructors, because they check whether
    // they are started.
    m_providers.Shutdown();
}

DialogBaseUnits SetupDialog::BaseUnitsOf(const QFont& font)
{
    QFontMetrics metrics(font);
    DialogBaseUnits base;
    // The string must hold exactly these 52 letters, because DialogAverageCharWidth divides by 26
    // and then halves.
    base.iCharWidth = DialogAverageCharWidth(
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    base.iCharHeight = metrics.height();
    return base;
}

// Position and size are rounded separately. With a base of 6 by 13, the OK button's 269, 156, 60,
// 16 becomes 404, 254, 90, 26.
void SetupDialog::Place(QWidget* pControl, int x, int y, int cx, int cy)
{
    PixelRect rect = DialogRectToPixels(x, y, cx, cy, m_baseUnits);
    pControl->setGeometry(rect.x, rect.y, rect.cx, rect.cy);
}

// An iId of 0 marks a text that gets no dialogId property. The dialog owns the label as its
// parent; the pointer is returned so that the caller can name it or turn on word wrap.
QLabel* SetupDialog::AddText(int iId, const char* zText, int x, int y, int cx, int cy)
{
    auto* pLabel = new QLabel(zText, this);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (iId != 0)
        pLabel->setProperty("dialogId", iId);
    Place(pLabel, x, y, cx, cy);
    return pLabel;
}

// The controls in the order of the dialog's template, which is also the tab
// order.
void SetupDialog::CreateControls()
{
    m_pOk = new QPushButton("OK", this);
    m_pOk->setObjectName("okButton");
    m_pOk->setProperty("dialogId", IDC_OK);
    m_pOk->setDefault(true);
    Place(m_pOk, 269, 156, 60, 16);

    m_pCancel = new QPushButton("Cancel", this);
    m_pCancel->setObjectName("cancelButton");
    m_pCancel->setProperty("dialogId", IDC_CANCEL);
    Place(m_pCancel, 335, 156, 60, 16);

    m_pGraphics = new QComboBox(this);
    m_pGraphics->setObjectName("graphicsList");
    m_pGraphics->setProperty("dialogId", IDC_GRAPHICS_LIST);
    m_pSound = new QComboBox(this);
    m_pSound->setObjectName("soundList");
    m_pSound->setProperty("dialogId", IDC_SOUND_LIST);
    // A closed drop-down list is one line high; the rest of its template
    // height is the open list.
    int iDropDownPixels = DialogUnitsToPixelsY(DROP_DOWN_HEIGHT, m_baseUnits);
    for (auto [pCombo, x] : {std::pair{m_pGraphics, 7}, std::pair{m_pSound, 209}})
    {
        PixelRect rect = DialogRectToPixels(x, 20, 186, DROP_DOWN_HEIGHT, m_baseUnits);
        int iClosedHeight = pCombo->sizeHint().height();
        pCombo->setGeometry(rect.x, rect.y, rect.cx, iClosedHeight);
        int iLine = QFontMetrics(pCombo->font()).height() + 2;
        // The open list gets the template height left below the closed box. For example, 247
        // pixels less a 22 pixel box, at 15 pixels a line, shows 15 entries. At least one line
        // stays visible however large the font is.
        pCombo->setMaxVisibleItems(std::max(1, (iDropDownPixels - iClosedHeight) / iLine));
    }

    AddText(IDC_GRAPHICS_LABEL, "Graphics", 9, 10, 29, 8)->setObjectName("graphicsLabel");
    AddText(IDC_SOUND_LABEL, "3D Sound", 209, 10, 33, 8)->setObjectName("soundLabel");

    m_pModes = new QListWidget(this);
    m_pModes->setObjectName("modeList");
    m_pModes->setProperty("dialogId", IDC_MODE_LIST);
    // OnModeSelectionChanged reads just the first selected item, so it relies on single selection.
    m_pModes->setSelectionMode(QAbstractItemView::SingleSelection);
    Place(m_pModes, 9, 55, 184, 99);

    AddText(IDC_MODES_LABEL, "Available Modes", 9, 42, 53, 8)->setObjectName("modesLabel");
    QLabel* pDrivers = AddText(0, DRIVERS_NOTE, 209, 54, 186, 22);
    pDrivers->setObjectName("driversNote");
    pDrivers->setWordWrap(true);
    QLabel* pManufacturer = AddText(0, MANUFACTURER_NOTE, 209, 76, 186, 36);
    pManufacturer->setObjectName("manufacturerNote");
    pManufacturer->setWordWrap(true);

    setTabOrder(m_pOk, m_pCancel);
    setTabOrder(m_pCancel, m_pGraphics);
    setTabOrder(m_pGraphics, m_pSound);
    setTabOrder(m_pSound, m_pModes);

    connect(m_pOk, &QPushButton::clicked, this, &SetupDialog::OnOk);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pGraphics, &QComboBox::currentIndexChanged, this, &SetupDialog::OnGraphicsChanged);
    connect(m_pSound, &QComboBox::currentIndexChanged, this, &SetupDialog::OnSoundChanged);
    connect(m_pModes, &QListWidget::itemSelectionChanged, this,
            &SetupDialog::OnModeSelectionChanged);
    // A double click can arrive without the OK button being enabled, which is why OnOk checks the
    // choice itself.
    connect(m_pModes, &QListWidget::itemDoubleClicked, this, &SetupDialog::OnOk);
    UpdateOkButton();
}

// Fills the lists behind a splash and shows them in the controls. On false the user has already
// seen the error and the dialog is rejected, so the caller has nothing left to ask.
bool SetupDialog::Open()
{
    QRect screenArea = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 640, 480);
    // The dialog is moved first because the splash is centred on its geometry.
    move(screenArea.center() - rect().center());
    std::unique_ptr<QLabel> pSplash = ShowSplash(m_baseUnits, geometry());

    bool fFilled = m_lists.Fill();
    // The splash goes before the error box can appear, so that it doesn't cover the message.
    pSplash.reset();
    if (!fFilled)
    {
        ShowError(NO_DEVICES_MESSAGE);
        reject();
        return false;
    }
    ShowGraphics();
    ShowModes();
    ShowSounds();
    m_pOk->setFocus();
    return true;
}

void SetupDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    raise();
    activateWindow();
}

void SetupDialog::ShowGraphics()
{
    // clear and the first addItem change the combo box's current index and signal it. Without the
    // flag, OnGraphicsChanged would select entry 0 in m_lists and lose the selection that is read
    // below.
    m_fFilling = true;
    m_pGraphics->clear();
    for (const GraphicsEntry& entry : m_lists.Graphics())
        m_pGraphics->addItem(QString::fromStdString(entry.zText), entry.iDevice);
    m_pGraphics->setCurrentIndex(m_lists.SelectedGraphics());
    m_fFilling = false;
}

void SetupDialog::ShowModes()
{
    m_fFilling = true;
    m_pModes->clear();
    for (const ModeEntry& entry : m_lists.Modes())
    {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        // Rows therefore follow the order of Modes(), which OnModeSelectionChanged needs to turn a
        // row into an index.
        auto* pItem = new QListWidgetItem(QString::fromStdString(entry.zText), m_pModes);
        pItem->setData(Qt::UserRole,
                       QVariantList{entry.mode.iWidth, entry.mode.iHeight, entry.mode.iDepth});
    }
    // A negative index means that no mode is selected, and the list is left without a current row.
    if (m_lists.SelectedMode() >= 0)
        m_pModes->setCurrentRow(m_lists.SelectedMode());
    m_fFilling = false;
    // OnModeSelectionChanged returned early while the flag was set, so the button has to be
    // brought up to date here.
    UpdateOkButton();
}

void SetupDialog::ShowSounds()
{
    // Same guard as in ShowGraphics: the signals sent while filling must not overwrite the stored
    // sound selection.
    m_fFilling = true;
    m_pSound->clear();
    for (const SoundEntry& entry : m_lists.Sounds())
        m_pSound->addItem(QString::fromStdString(entry.zText), entry.iData);
    m_pSound->setCurrentIndex(m_lists.SelectedSound());
    m_fFilling = false;
}

// The file needs a mode: OK waits until one is selected.
void SetupDialog::UpdateOkButton()
{
    m_pOk->setEnabled(m_lists.Choice().has_value());
}

void SetupDialog::ShowError(const QString& text)
{
    // Blocks until the user closes the box, so the callers' reject comes after the message has
    // been read.
    QMessageBox::critical(this, ERROR_TITLE, text);
}

void SetupDialog::OnGraphicsChanged(int iEntry)
{
    // Qt sends -1 when a combo box has no current entry; that isn't a device to select.
    if (m_fFilling || iEntry < 0)
        return;
    m_lists.SelectGraphics(iEntry);
    // The modes depend on the device, so the mode list is rebuilt from m_lists after each change.
    ShowModes();
}

void SetupDialog::OnModeSelectionChanged()
{
    if (m_fFilling)
        return;
    QList<QListWidgetItem*> selected = m_pModes->selectedItems();
    // An empty selection is passed on as -1, so m_lists doesn't keep a mode that the list no
    // longer shows.
    m_lists.SelectMode(selected.isEmpty() ? -1 : m_pModes->row(selected.front()));
    UpdateOkButton();
}

void SetupDialog::OnSoundChanged(int iEntry)
{
    if (!m_fFilling && iEntry >= 0)
        m_lists.SelectSound(iEntry);
}

void SetupDialog::OnOk()
{
    std::optional<VideoConfigFile> choice = m_lists.Choice();
    if (!choice)
        return;
    std::string zError;
    if (!WriteVideoConfigFile(m_zConfigPath, *choice, &zError))
    {
        ShowError(QString::fromStdString(zError));
        // A failed write also closes the dialog, with the same result as Cancel.
        reject();
        return;
    }
    // Ends with IDC_OK as the result, which is set only after the file has been written.
    done(IDC_OK);
}
