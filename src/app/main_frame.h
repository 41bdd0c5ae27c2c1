// SPDX-License-Identifier: MIT
// The main window: a small fixed-size strip holding the view, with the Print
// menu, the About command and Exit. It has no toolbar and no status bar.
#pragma once

#include <QMainWindow>
#include <QSize>

class QAction;
class QMenu;

namespace wyn {

class CViewWidget;
class CWynPrintView;

// Command identifiers of About and Exit; the print commands' are in the
// table of report kinds.
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;

// The commands of the accelerator table that the program does not implement:
// their keys are bound so that nothing else takes them, and they stay
// disabled, so no key creates, opens, saves or prints a document.
struct UnusedAccelerator {
  int nCommand;
  const char* keys; // QKeySequence text
};
inline constexpr UnusedAccelerator kUnusedAccelerators[] = {
    {57600, "Ctrl+N"},       {57601, "Ctrl+O"},       {57603, "Ctrl+S"},
    {57607, "Ctrl+P"},       {57643, "Ctrl+Z"},       {57643, "Alt+Backspace"},
    {57635, "Ctrl+X"},       {57635, "Shift+Del"},    {57634, "Ctrl+C"},
    {57634, "Ctrl+Ins"},     {57637, "Ctrl+V"},       {57637, "Shift+Ins"},
    {57680, "F6"},           {57681, "Shift+F6"},
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
public:
  // The window size a show sets, and the size every later resize snaps to.
  static constexpr QSize kShowSize{420, 150};
  static constexpr QSize kSnapSize{500, 150};

  // pView is the caller's and outlives the frame. strDocTitle is the
  // document's title, shown before " - WYN Print".
  CMainFrame(CWynPrintView* pView, const std::string& strDocTitle);

  CViewWidget* GetViewWidget() const { return m_pViewWidget; }
  // The action of a command id (menu, Exit or unused accelerator), or null.
  QAction* FindCommand(int nCommand) const;
  // Enables or disables the five print commands.
  void EnablePrintCommands(bool bEnable);
  // While true, closing the window is refused (a print job runs).
  void SetBusy(bool bBusy) { m_bBusy = bBusy; }

signals:
  // A menu command was chosen; nCommand is its command id.
  void commandTriggered(int nCommand);

protected:
  void showEvent(QShowEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void closeEvent(QCloseEvent* pEvent) override;

private:
  QAction* AddCommand(QMenu* pMenu, const char* text, int nCommand);
  void SetIcon();
  // Moves the window to size with its top-left corner kept.
  void SnapTo(QSize size);

  CViewWidget* m_pViewWidget = nullptr;
  bool m_bSkipNextSize = true; // the first size after creation is left alone
  bool m_bBusy = false;
};

} // namespace wyn
