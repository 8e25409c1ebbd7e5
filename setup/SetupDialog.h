// The setup dialog: graphics device, display mode and 3D sound provider, and
// the video configuration file written on OK.
#pragma once

#include <QDialog>
#include <string>

#include "setup/DialogUnits.h"
#include "setup/SetupLists.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class SetupDialog : public QDialog
{
    Q_OBJECT

  public:
    // Control ids, kept as the "dialogId" property of each control.
    enum ControlId
    {
        IDC_OK = 1005,
        IDC_MODE_LIST = 1007,
        IDC_CANCEL = 1009,
        IDC_GRAPHICS_LIST = 1010,
        IDC_SOUND_LIST = 1011,
        IDC_GRAPHICS_LABEL = 1012,
        IDC_SOUND_LABEL = 1013,
        IDC_MODES_LABEL = 1014,
    };

    SetupDialog(IDeviceSource& devices, IProviderSource& providers, std::string zConfigPath,
                QWidget* pParent = nullptr);
    ~SetupDialog() override;

    // Loads the devices under the splash and fills the lists. Without any
    // device it tells the user, ends the dialog and returns false.
    bool Open();

    const std::string& ConfigPath() const { return m_zConfigPath; }
    const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

    // The base units of a font, measured as dialogs measure them.
    static DialogBaseUnits BaseUnitsOf(const QFont& font);

  protected:
    void showEvent(QShowEvent* pEvent) override;

  private:
    void CreateControls();
    void Place(QWidget* pControl, int x, int y, int cx, int cy);
    QLabel* AddText(int iId, const char* zText, int x, int y, int cx, int cy);
    void ShowGraphics();
    void ShowModes();
    void ShowSounds();
    void UpdateOkButton();
    void ShowError(const QString& text);

    void OnGraphicsChanged(int iEntry);
    void OnModeSelectionChanged();
    void OnSoundChanged(int iEntry);
    void OnOk();

    SetupLists m_lists;
    IProviderSource& m_providers;
    std::string m_zConfigPath;
    DialogBaseUnits m_baseUnits;
    bool m_fFilling = false;

    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QComboBox* m_pGraphics = nullptr;
    QComboBox* m_pSound = nullptr;
    QListWidget* m_pModes = nullptr;
};
