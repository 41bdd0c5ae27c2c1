// SPDX-License-Identifier: MIT
// wynprint-cli-pdf: the PDF part of wynprint-cli, which starts it with a
// socket as its standard input. For each request read there it attaches
// the file with qpdf and answers with the document, until wynprint-cli
// closes its end.
#include <exception>
#include <iostream>

#include "cli/pdf_helper_protocol.h"
#include "draw/cairo/qpdf_attach.h"

int main() {
  constexpr int kSocket = 0;
  try {
    wyn::PdfAttachRequest request;
    while (wyn::ReceivePdfAttachRequest(kSocket, &request)) {
      bool bOk = true;
      std::string answer;
      try {
        wyn::AttachFileToPdfWithQpdf(request.pdf, request.second, request.name, request.bytes, request.type,
                                     request.deflated);
        answer.swap(request.pdf);
      } catch (const std::exception& e) {
        bOk = false;
        answer = e.what();
      }
      wyn::SendPdfAttachAnswer(kSocket, bOk, answer);
    }
    return 0;
  } catch (const std::exception& e) {
    // wynprint-cli says what failed; this is for a helper started by hand.
    std::cerr << "wynprint-cli-pdf: " << e.what() << "\n";
    return 1;
  }
}
