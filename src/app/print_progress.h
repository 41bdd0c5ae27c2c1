// SPDX-License-Identifier: MIT
// The printing window shown while a job runs: the job's name, the printer,
// its device and the page being printed, with a Cancel button.
#pragma once

#include <QDialog>

#include "draw/cairo/cups_printer_target.h"

class QLabel;
class QPushButton;

namespace wyn {

class CPrintProgressDialog : public QDialog, public PrintProgress {
  Q_OBJECT
public:
  explicit CPrintProgressDialog(QWidget* pOwner);

  // Shows the window (first call) and the page; lets pending events run so
  // that the window paints and Cancel can be pressed.
  void ShowPage(const std::string& strJobName, const PrinterDestination& printer,
                unsigned nPage) override;
  bool CancelRequested() override;

  QLabel* GetPageLabel() const { return m_pPage; }
  QPushButton* GetCancelButton() const { return m_pCancel; }

protected:
  void reject() override; // Escape and the close box cancel as the button does

private:
  QLabel* m_pJob = nullptr;
  QLabel* m_pPrinter = nullptr;
  QLabel* m_pDevice = nullptr;
  QLabel* m_pPage = nullptr;
  QPushButton* m_pCancel = nullptr;
  bool m_bCancelled = false;
};

} // namespace wyn
