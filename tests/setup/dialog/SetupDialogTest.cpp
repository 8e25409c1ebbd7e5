/*
 * Drives the setup dialog with key and mouse events over fake device and provider sources, then
 * compares its controls, its result code and the file it wrote. A rig builds each dialog over a
 * fresh temporary folder, and most tests open and show it before they touch a control. Error boxes
 * run their own event loop and hold up the caller, so a timer-driven watcher must exist before the
 * step that raises one. The fakes are shared with the dialog by reference, which lets tests read
 * their counters afterwards.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "setup/SetupDialog.h"
#include "setup/SetupFakes.h"

using setupfakes::FakeDeviceSource;
using setupfakes::FakeProviderSource;

namespace
{
// Each device has one mode that the dialog leaves out: 512 x 384 x 16 for OpenGL and 640 x 480 x 8
// for Software. Row numbers in the tests therefore count the remaining modes, so OpenGL row 0 is
// 640 x 480 x 16.
FakeDeviceSource TwoDevices()
{
    return FakeDeviceSource(
        {{"OpenGL", {{512, 384, 16}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 32}}},
         {"Software", {{640, 480, 8}, {800, 600, 32}, {1280, 1024, 32}}}});
}

// None of these names wins by the naming rule, so the last one is the default. Tests that step up
// from the default or expect 5.1 Surround rely on this order.
FakeProviderSource ThreeProviders()
{
    return FakeProviderSource(
        {{"OpenAL Soft Stereo"}, {"OpenAL Soft Headphones (HRTF)"}, {"OpenAL Soft 5.1 Surround"}});
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers compare
// with non-empty text, so a missing file still fails the test.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Looks for the splash by object name among the top-level widgets. Visibility is checked too,
// because a hidden widget stays in that list until it is destroyed.
bool SplashVisible()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        if (pWidget->objectName() == "splash" && pWidget->isVisible())
            return true;
    }
    return false;
}

// Answers the message boxes that come up while it lives, noting what they
// said.
class MessageBoxWatcher
{
  public:
    // The box's nested event loop keeps delivering timer events, so the timer can answer a box
    // while the code that opened it is still waiting. The timer is a member, so the connection
    // ends with the watcher and the captured pointer is not used after that.
    MessageBoxWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { AnswerOpenBox(); });
        m_timer.start(5);
    }

    // Counts the boxes answered, so a test can tell one report from none or from two. The fields
    // below hold what the latest box said.
    int iShown = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

  private:
    void AnswerOpenBox()
    {
        for (QWidget* pWidget : QApplication::topLevelWidgets())
        {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            // A box that has been answered may still exist, hidden, at the next tick. Without the
            // visibility check it would be counted again.
            if (!pBox || !pBox->isVisible())
                continue;
            ++iShown;
            title = pBox->windowTitle();
            text = pBox->text();
            icon = pBox->icon();
            // Ends the box's event loop and lets the waiting code go on, so what the box said is
            // noted first.
            pBox->done(QMessageBox::Ok);
        }
    }

    QTimer m_timer;
};

// A dialog over fake sources, writing into a fresh folder.
struct DialogRig
{
    // The members are initialised in the order of their declaration: the folder has to exist
    // before the path is formed from it, and the sources before the dialog is built on them. A
    // file name with a missing folder in it makes a path that cannot be written.
    explicit DialogRig(FakeDeviceSource deviceList = TwoDevices(),
                       FakeProviderSource providerList = ThreeProviders(),
                       const QString& fileName = "3DVideo.CFG")
        : devices(std::move(deviceList)), providers(std::move(providerList)),
          path(folder.filePath(fileName))
    {
        dialog = std::make_unique<SetupDialog>(devices, providers, path.toStdString());
    }

    // Returns false without showing anything when the dialog cannot open. Waiting until the window
    // is exposed makes sure that layout and focus are in place before a test measures or sends
    // events.
    bool OpenAndShow()
    {
        if (!dialog->Open())
            return false;
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }

    // Gives null when no child has both this name and this type. Most callers use the result
    // directly, so a renamed control ends the test run with a crash.
    template <typename T> T* Find(const char* zName) const { return dialog->findChild<T*>(zName); }

    // An item's rectangle is in viewport coordinates and the viewport is what receives the mouse,
    // so the click goes there and not to the list itself. The row must exist.
    void ClickMode(int iRow) const
    {
        auto* pModes = Find<QListWidget>("modeList");
        QRect rect = pModes->visualItemRect(pModes->item(iRow));
        QTest::mouseClick(pModes->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QStringList Texts(const char* zCombo) const
    {
        QStringList texts;
        auto* pCombo = Find<QComboBox>(zCombo);
        for (int i = 0; i < pCombo->count(); ++i)
            texts << pCombo->itemText(i);
        return texts;
    }

    QStringList ModeTexts() const
    {
        QStringList texts;
        auto* pModes = Find<QListWidget>("modeList");
        for (int i = 0; i < pModes->count(); ++i)
            texts << pModes->item(i)->text();
        return texts;
    }

    QTemporaryDir folder;
    FakeDeviceSource devices;
    FakeProviderSource providers;
    QString path;
    // Declared last so that it is destroyed first: the dialog shuts the provider source down as it
    // goes, so the source must still be alive.
    std::unique_ptr<SetupDialog> dialog;
};
} // namespace

class SetupDialogTest : public QObject
{
    Q_OBJECT

  private slots:
    void ControlsSitWhereTheLayoutPutsThem();
    void TabOrderFollowsTheLayout();
    void ListsShowTheDevicesModesAndProvidersWithTheirDefaults();
    void SplashShowsWhileTheDevicesLoad();
    void PickingDeviceModeAndProviderThenOkWritesThem();
    void DoubleClickOnAModeWritesTheFile();
    void CancelWritesNothing();
    void EscapeWritesNothing();
    void APathThatCannotBeWrittenIsReported();
    void NoDeviceIsReportedAndEndsTheDialog();
    void AnExistingFileLeavesTheDefaultsSelected();
    void OkWaitsForAMode();
    void ClosingShutsTheSoundLibraryDown();
    void ScreenshotIsKept();
};

void SetupDialogTest::ControlsSitWhereTheLayoutPutsThem()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    SetupDialog& dialog = *rig.dialog;
    // The expected places are in dialog units and are converted with the dialog's own base units,
    // so the table does not depend on one pixel size.
    const DialogBaseUnits& base = dialog.BaseUnits();
    QCOMPARE(dialog.windowTitle(), QString("Karrowen 8 Setup"));
    QCOMPARE(dialog.size(),
             QSize(DialogUnitsToPixelsX(402, base), DialogUnitsToPixelsY(177, base)));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(!dialog.windowIcon().isNull());

    struct Expected
    {
        const char* zName;
        int iId;
        const char* zText;
        int x, y, cx, cy;
    };
    // An id of 0 means that the id is not checked. The mode list has no text, and none is compared
    // for it because it is neither a button nor a label.
    const Expected controls[] = {
        {"okButton", 1005, "OK", 269, 156, 60, 16},
        {"cancelButton", 1009, "Cancel", 335, 156, 60, 16},
        {"graphicsLabel", 1012, "Graphics", 9, 10, 29, 8},
        {"soundLabel", 1013, "3D Sound", 209, 10, 33, 8},
        {"modeList", 1007, nullptr, 9, 55, 184, 99},
        {"modesLabel", 1014, "Available Modes", 9, 42, 53, 8},
        {"driversNote", 0,
         "Please ensure that you have the most up-to-date drivers for your 3D graphics card "
         "and sound card installed.",
         209, 54, 186, 22},
        {"manufacturerNote", 0,
         " Many problems encountered with games can be fixed by obtaining the newest drivers "
         "from the web site of the manufacturer or reference drivers from the chipset "
         "producer.",
         209, 76, 186, 36},
    };
    for (const Expected& control : controls)
    {
        auto* pWidget = rig.Find<QWidget>(control.zName);
        QVERIFY2(pWidget, control.zName);
        PixelRect rect = DialogRectToPixels(control.x, control.y, control.cx, control.cy, base);
        QCOMPARE(pWidget->geometry(), QRect(rect.x, rect.y, rect.cx, rect.cy));
        if (control.iId != 0)
            QCOMPARE(pWidget->property("dialogId").toInt(), control.iId);
        if (auto* pButton = qobject_cast<QPushButton*>(pWidget))
            QCOMPARE(pButton->text(), QString(control.zText));
        if (auto* pLabel = qobject_cast<QLabel*>(pWidget))
            QCOMPARE(pLabel->text(), QString(control.zText));
    }
    // The drop-down lists: their place and width; closed they are one line.
    for (auto [zName, iId, x] : {std::tuple{"graphicsList", 1010, 7}, {"soundList", 1011, 209}})
    {
        auto* pCombo = rig.Find<QComboBox>(zName);
        QVERIFY(pCombo);
        QCOMPARE(pCombo->property("dialogId").toInt(), iId);
        QCOMPARE(pCombo->pos(),
                 QPoint(DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(20, base)));
        QCOMPARE(pCombo->width(), DialogUnitsToPixelsX(186, base));
        QVERIFY(!pCombo->isEditable());
    }
    // The default button is the one that Enter presses.
    QVERIFY(rig.Find<QPushButton>("okButton")->isDefault());
}

// Focus starts on OK, and five Tab presses go once round all the controls and back to it. Each key
// goes to the widget that has the focus at that moment, so one wrong step also upsets the steps
// after it.
void SetupDialogTest::TabOrderFollowsTheLayout()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    QCOMPARE(QApplication::focusWidget(), rig.Find<QWidget>("okButton"));
    const char* order[] = {"cancelButton", "graphicsList", "soundList", "modeList", "okButton"};
    for (const char* zName : order)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(zName));
    }
}

void SetupDialogTest::ListsShowTheDevicesModesAndProvidersWithTheirDefaults()
{
    FakeDeviceSource devices = TwoDevices();
    // A second device with a name already in use: its row must get a suffix, and its data must
    // still lead to device 2 of the source.
    devices.devices.push_back({"OpenGL", {{640, 480, 16}}});
    FakeProviderSource providers = ThreeProviders();
    providers.providers.insert(providers.providers.begin() + 1, {"Aureal A3D"});
    // The false marks a provider that does not open. It must be missing from the list, which also
    // keeps it from being picked as the last entry.
    providers.providers.push_back({"Broken EAX", false});
    DialogRig rig(std::move(devices), std::move(providers));
    QVERIFY(rig.OpenAndShow());

    QCOMPARE(rig.Texts("graphicsList"), (QStringList{"OpenGL", "Software", "OpenGL(2)"}));
    QCOMPARE(rig.Find<QComboBox>("graphicsList")->currentIndex(), 0);
    QCOMPARE(rig.Find<QComboBox>("graphicsList")->itemData(2).toInt(), 2);
    QCOMPARE(rig.ModeTexts(), (QStringList{"640 x 480 x 16", "800 x 600 x 16", "1024 x 768 x 32"}));
    QCOMPARE(rig.Find<QListWidget>("modeList")->currentRow(), 0);
    // Each row carries its width, height and depth as data beside the text shown.
    QCOMPARE(rig.Find<QListWidget>("modeList")->item(2)->data(Qt::UserRole).toList(),
             (QVariantList{1024, 768, 32}));
    QCOMPARE(rig.Texts("soundList"),
             (QStringList{"None", "OpenAL Soft Stereo", "Aureal A3D",
                          "OpenAL Soft Headphones (HRTF)", "OpenAL Soft 5.1 Surround"}));
    // Aureal A3D is neither the first nor the last row, so its selection shows the naming rule at
    // work and not the fallback to the last entry.
    QCOMPARE(rig.Find<QComboBox>("soundList")->currentText(), QString("Aureal A3D"));
    // None is not a provider, so its row carries -1.
    QCOMPARE(rig.Find<QComboBox>("soundList")->itemData(0).toInt(), -1);
    QCOMPARE(rig.Find<QComboBox>("soundList")->itemData(2).toInt(), 2);
}

void SetupDialogTest::SplashShowsWhileTheDevicesLoad()
{
    // Devices that note whether the splash is up when they are counted.
    class SplashWatchingDevices : public FakeDeviceSource
    {
      public:
        SplashWatchingDevices() : FakeDeviceSource(TwoDevices()) {}
        int GetDeviceCount() override
        {
            // Stays true once set, so later counts made after the splash has gone do not undo the
            // finding.
            fSplashShown = fSplashShown || SplashVisible();
            return FakeDeviceSource::GetDeviceCount();
        }
        bool fSplashShown = false;
    };
    SplashWatchingDevices devices;
    FakeProviderSource providers = ThreeProviders();
    // The dialog is opened but never shown or confirmed, so nothing is written to this path.
    SetupDialog dialog(devices, providers, "unused.cfg");
    QVERIFY(dialog.Open());
    QVERIFY(devices.fSplashShown);
    // The splash must be gone by the time opening returns, or it would stay up beside the dialog.
    QVERIFY(!SplashVisible());
}

void SetupDialogTest::PickingDeviceModeAndProviderThenOkWritesThem()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    auto* pGraphics = rig.Find<QComboBox>("graphicsList");
    pGraphics->setFocus();
    // One step down goes from OpenGL to Software, and the mode list must be filled again at once
    // for the new device.
    QTest::keyClick(pGraphics, Qt::Key_Down);
    QCOMPARE(pGraphics->currentText(), QString("Software"));
    QCOMPARE(rig.ModeTexts(), (QStringList{"800 x 600 x 32", "1280 x 1024 x 32"}));
    rig.ClickMode(1);
    auto* pSound = rig.Find<QComboBox>("soundList");
    pSound->setFocus();
    // The default is the last of four rows, so one step up lands on the headphones entry.
    QTest::keyClick(pSound, Qt::Key_Up);
    QCOMPARE(pSound->currentText(), QString("OpenAL Soft Headphones (HRTF)"));

    QTest::mouseClick(rig.Find<QPushButton>("okButton"), Qt::LeftButton);
    // OK ends the dialog with its own control id, so the result is compared with that and not with
    // Qt's accepted value.
    QCOMPARE(rig.dialog->result(), int(SetupDialog::IDC_OK));
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(ReadFile(rig.path),
             QByteArray("Software\r\n1280\r\n1024\r\n32\r\nOpenAL Soft Headphones (HRTF)\r\n"));
    // The listing shows that no temporary file is left beside the result.
    QCOMPARE(QDir(rig.folder.path()).entryList(QDir::Files), QStringList{"3DVideo.CFG"});
}

void SetupDialogTest::DoubleClickOnAModeWritesTheFile()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    // Row 0 is None, which leads to the word None in the last line of the file.
    rig.Find<QComboBox>("soundList")->setCurrentIndex(0);
    auto* pModes = rig.Find<QListWidget>("modeList");
    QRect rect = pModes->visualItemRect(pModes->item(1));
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(pModes->viewport(), Qt::LeftButton, {}, rect.center());
    // The double click alone has to select, write and close: the OK button is not pressed in this
    // test. Row 1 is 800 x 600 x 16, which differs from the default row, so the file shows which
    // mode was taken.
    QTest::mouseDClick(pModes->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(rig.dialog->result(), int(SetupDialog::IDC_OK));
    QCOMPARE(ReadFile(rig.path), QByteArray("OpenGL\r\n800\r\n600\r\n16\r\nNone\r\n"));
}

void SetupDialogTest::CancelWritesNothing()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    // Moves the selection off the default first, so the test covers cancelling after a change.
    rig.ClickMode(2);
    QTest::mouseClick(rig.Find<QPushButton>("cancelButton"), Qt::LeftButton);
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    QVERIFY(!rig.dialog->isVisible());
    QVERIFY(QDir(rig.folder.path()).isEmpty());
}

void SetupDialogTest::EscapeWritesNothing()
{
    DialogRig rig;
    QFile old(rig.path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("kept");
    // Closing flushes the text to disk, so the later comparison is with a file that really held
    // it.
    old.close();
    QVERIFY(rig.OpenAndShow());
    QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(ReadFile(rig.path), QByteArray("kept"));
}

void SetupDialogTest::APathThatCannotBeWrittenIsReported()
{
    DialogRig rig(TwoDevices(), ThreeProviders(), "no such folder/3DVideo.CFG");
    QVERIFY(rig.OpenAndShow());
    // Set up before the click, because the click does not return until the error box has been
    // answered.
    MessageBoxWatcher watcher;
    QTest::mouseClick(rig.Find<QPushButton>("okButton"), Qt::LeftButton);
    QCOMPARE(watcher.iShown, 1);
    QCOMPARE(watcher.title, QString("Error"));
    QCOMPARE(watcher.icon, QMessageBox::Critical);
    QVERIFY2(watcher.text.contains("Cannot write the video configuration file"),
             qPrintable(watcher.text));
    QVERIFY(watcher.text.contains(rig.path));
    // A failed write also closes the dialog, but as rejected, so a caller can tell it from a file
    // that was written.
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    QVERIFY(QDir(rig.folder.path()).isEmpty());
}

void SetupDialogTest::NoDeviceIsReportedAndEndsTheDialog()
{
    DialogRig rig(FakeDeviceSource(), ThreeProviders());
    // Must exist before the dialog is opened: the error box appears during that call, before any
    // window is shown.
    MessageBoxWatcher watcher;
    QVERIFY(!rig.dialog->Open());
    QCOMPARE(watcher.iShown, 1);
    QCOMPARE(watcher.title, QString("Error"));
    QCOMPARE(watcher.text, QString("No usable 3D devices found in the DLL directory!"));
    QCOMPARE(watcher.icon, QMessageBox::Critical);
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
    // With no device the dialog gives up before it starts the sound library, so there is nothing
    // to shut down.
    QCOMPARE(rig.providers.iStartups, 0);
    QVERIFY(QDir(rig.folder.path()).isEmpty());
}

void SetupDialogTest::AnExistingFileLeavesTheDefaultsSelected()
{
    // The lists always open on the first device, its first mode and the
    // provider the naming rule prefers, whatever an earlier run wrote.
    DialogRig rig;
    QFile old(rig.path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("Software\r\n800\r\n600\r\n32\r\nOpenAL Soft Stereo\r\n");
    old.close();
    QVERIFY(rig.OpenAndShow());
    QCOMPARE(rig.Find<QComboBox>("graphicsList")->currentIndex(), 0);
    QCOMPARE(rig.Find<QListWidget>("modeList")->currentRow(), 0);
    // None of the fake names is a preferred one, so the default is the last row, not the Stereo
    // entry named in the old file.
    QCOMPARE(rig.Find<QComboBox>("soundList")->currentIndex(),
             rig.Find<QComboBox>("soundList")->count() - 1);
    QTest::mouseClick(rig.Find<QPushButton>("okButton"), Qt::LeftButton);
    // Pressing OK without a choice replaces the old contents with the defaults shown.
    QCOMPARE(ReadFile(rig.path),
             QByteArray("OpenGL\r\n640\r\n480\r\n16\r\nOpenAL Soft 5.1 Surround\r\n"));
}

void SetupDialogTest::OkWaitsForAMode()
{
    // Both modes of the first device are ones the dialog leaves out, so it opens with an empty
    // mode list. The second device has one usable mode.
    FakeDeviceSource devices({{"Old", {{640, 480, 8}, {512, 384, 16}}}, {"New", {{800, 600, 16}}}});
    DialogRig rig(std::move(devices), ThreeProviders());
    QVERIFY(rig.OpenAndShow());
    auto* pOk = rig.Find<QPushButton>("okButton");
    QCOMPARE(rig.Find<QListWidget>("modeList")->count(), 0);
    QVERIFY(!pOk->isEnabled());
    // A click on a disabled button does nothing, so the dialog stays open and no file appears.
    QTest::mouseClick(pOk, Qt::LeftButton);
    QVERIFY(rig.dialog->isVisible());
    QVERIFY(!QFile::exists(rig.path));

    // Changing the device selects its first mode, which is enough to enable OK without a click in
    // the list.
    rig.Find<QComboBox>("graphicsList")->setCurrentIndex(1);
    QVERIFY(pOk->isEnabled());
    rig.Find<QListWidget>("modeList")->clearSelection();
    QVERIFY(!pOk->isEnabled());
    rig.ClickMode(0);
    QVERIFY(pOk->isEnabled());
    // Going back to the device with no usable mode must disable OK again, or a file could be
    // written without a mode.
    rig.Find<QComboBox>("graphicsList")->setCurrentIndex(0);
    QVERIFY(!pOk->isEnabled());
}

void SetupDialogTest::ClosingShutsTheSoundLibraryDown()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    QCOMPARE(rig.providers.iStartups, 1);
    QCOMPARE(rig.providers.iShutdowns, 0);
    // Destroys the dialog alone. The rig still owns the provider source, so its counters can be
    // read afterwards.
    rig.dialog.reset();
    QCOMPARE(rig.providers.iShutdowns, 1);
}

void SetupDialogTest::ScreenshotIsKept()
{
    DialogRig rig;
    QVERIFY(rig.OpenAndShow());
    QPixmap picture = rig.dialog->grab();
    // A pixmap's size is in device pixels, so the two agree only at a device pixel ratio of 1.
    QCOMPARE(picture.size(), rig.dialog->size());
    // The folder comes from the build and must exist already, since saving does not create it.
    QString path = QDir(KAR8_ARTEFACT_DIR).filePath("vidconf-dialog.png");
    QVERIFY(picture.save(path, "PNG"));
    QVERIFY(QFile(path).size() > 0);
}

// Supplies main with a QApplication and runs each private slot as a test. The class is declared in
// a source file, so the generated moc code has to be included below it.
QTEST_MAIN(SetupDialogTest)
#include "SetupDialogTest.moc"
