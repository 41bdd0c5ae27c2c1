// SPDX-License-Identifier: MIT
#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShowEvent>

#include "app/view_widget.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

namespace wyn {

CMainFrame::CMainFrame(CWynPrintView* pView, const std::string& strDocTitle) {
  setWindowTitle(QString::fromStdString(strDocTitle) + " - WYN Print");

  QMenu* pPrint = menuBar()->addMenu("&Print");
  QMenu* pBill = pPrint->addMenu("&Bill");
  QMenu* pGraph = pPrint->addMenu("&Graph");
  for (const ReportKindInfo& kind : ReportKinds())
    AddCommand(kind.menu == ReportMenu::bill ? pBill : pGraph, kind.szMenuText, kind.nCommandId);
  pPrint->addSeparator();
  AddCommand(pPrint, "&About WYN Print...", ID_APP_ABOUT);
  // Exit sits on the menu bar itself, not in a pop-up.
  QAction* pExit = menuBar()->addAction("&Exit");
  pExit->setData(ID_APP_EXIT);
  connect(pExit, &QAction::triggered, this, [this] { emit commandTriggered(ID_APP_EXIT); });

  for (const UnusedAccelerator& accelerator : kUnusedAccelerators) {
    auto* pAction = new QAction(this);
    pAction->setData(accelerator.nCommand);
    pAction->setShortcut(QKeySequence(QString::fromLatin1(accelerator.keys)));
    pAction->setShortcutContext(Qt::WindowShortcut);
    pAction->setEnabled(false);
    addAction(pAction);
  }

  m_pViewWidget = new CViewWidget(pView, this);
  setCentralWidget(m_pViewWidget);
  // Decoding the icon is left until the summary is on screen, so it does
  // not hold up the first paint.
  connect(m_pViewWidget, &CViewWidget::firstPainted, this, &CMainFrame::SetIcon, Qt::QueuedConnection);
}

void CMainFrame::SetIcon() {
  QIcon icon;
  // Small sizes only: the window icon is sent to the display.
  for (const char* file : {":/wynprint/wynprint.png", ":/wynprint/wynprint-48.png"})
    icon.addFile(QString::fromLatin1(file));
  setWindowIcon(icon);
}

QAction* CMainFrame::AddCommand(QMenu* pMenu, const char* text, int nCommand) {
  QAction* pAction = pMenu->addAction(QString::fromLatin1(text));
  pAction->setData(nCommand);
  connect(pAction, &QAction::triggered, this, [this, nCommand] { emit commandTriggered(nCommand); });
  return pAction;
}

QAction* CMainFrame::FindCommand(int nCommand) const {
  for (QAction* pAction : findChildren<QAction*>())
    if (pAction->data().isValid() && pAction->data().toInt() == nCommand)
      return pAction;
  return nullptr;
}

void CMainFrame::EnablePrintCommands(bool bEnable) {
  for (const ReportKindInfo& kind : ReportKinds())
    if (QAction* pAction = FindCommand(kind.nCommandId))
      pAction->setEnabled(bEnable);
}

void CMainFrame::SnapTo(QSize size) {
  if (this->size() != size)
    resize(size);
}

void CMainFrame::showEvent(QShowEvent* pEvent) {
  // A window restored from the taskbar is shown by the desktop, not by the
  // program; only the program's own showing resets the size.
  if (!pEvent->spontaneous())
    SnapTo(kShowSize);
  QMainWindow::showEvent(pEvent);
}

void CMainFrame::resizeEvent(QResizeEvent* pEvent) {
  QMainWindow::resizeEvent(pEvent);
  const bool bSkip = m_bSkipNextSize;
  m_bSkipNextSize = false;
  if (bSkip || (windowState() & Qt::WindowMinimized))
    return;
  // A maximised or full-screen window cannot take a size of its own.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
  SnapTo(kSnapSize);
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
  if (m_bBusy) {
    pEvent->ignore();
    return;
  }
  QMainWindow::closeEvent(pEvent);
}

} // namespace wyn
