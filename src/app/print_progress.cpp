// SPDX-License-Identifier: MIT
#include "app/print_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/crt.h"

namespace wyn {

// With CustomizeWindowHint, only the title and the close box are shown, with no minimise or
// maximise.
CPrintProgressDialog::CPrintProgressDialog(QWidget* pOwner)
    : QDialog(pOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle("Printing");
  auto* pLayout = new QVBoxLayout(this);
  m_pJob = new QLabel(this);
  m_pPrinter = new QLabel(this);
  m_pDevice = new QLabel(this);
  m_pPage = new QLabel(this);
  for (QLabel* pLabel : {m_pJob, m_pPrinter, m_pDevice, m_pPage}) {
    // Plain text shows a job name with markup characters literally.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(Qt::AlignHCenter);
    pLayout->addWidget(pLabel);
  }
  m_pCancel = new QPushButton("Cancel", this);
  m_pCancel->setDefault(true);
  pLayout->addWidget(m_pCancel, 0, Qt::AlignHCenter);
  // Cancel goes through the reject override, which only marks the job and leaves the window open.
  connect(m_pCancel, &QPushButton::clicked, this, &CPrintProgressDialog::reject);
  setMinimumWidth(260);
}

void CPrintProgressDialog::ShowPage(const std::string& strJobName,
                                    const PrinterDestination& printer, unsigned nPage) {
  m_pJob->setText(QString::fromStdString(strJobName));
  m_pPrinter->setText("Printer: " + QString::fromStdString(printer.strName));
  // An empty device blanks this line rather than showing a bare label.
  m_pDevice->setText(printer.strDevice.empty() ? QString()
                                               : "Device: " + QString::fromStdString(printer.strDevice));
  m_pPage->setText(QString::fromStdString(FormatC("Page %u", nPage)));
  // A window hidden between jobs is shown again on the next job's first page.
  if (!isVisible()) {
    show();
    raise();
  }
  // Without this, the window would not paint and a Cancel click would wait until printing returns
  // to the event loop.
  QCoreApplication::processEvents();
}

bool CPrintProgressDialog::CancelRequested() {
  // Pending clicks are delivered first, so a press since the last page is seen now.
  QCoreApplication::processEvents();
  return m_bCancelled;
}

void CPrintProgressDialog::reject() {
  m_bCancelled = true;
  // The flag stays set for the dialog's lifetime, and the disabled button shows that the request
  // was taken.
  m_pCancel->setEnabled(false);
}

} // namespace wyn
