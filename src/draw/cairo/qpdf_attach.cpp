// SPDX-License-Identifier: MIT
#include "draw/cairo/qpdf_attach.h"

#include <future>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

namespace wyn {

void AttachFileToPdfWithQpdf(std::string& pdf, const std::string& evenPages, const std::string& name,
                             const std::string& bytes, const std::string& type, const std::string& deflated) {
  try {
    // The even pages' document is read on a thread of its own while this
    // one reads the first; copied pages take their content from it as the
    // result is written.
    QPDF even;
    std::future<std::vector<QPDFObjectHandle>> evenRead;
    if (!evenPages.empty())
      evenRead = std::async(std::launch::async, [&even, &evenPages] {
        even.setSuppressWarnings(true);
        even.processMemoryFile("even pages", evenPages.data(), evenPages.size());
        even.fixDanglingReferences();
        return even.getAllPages();
      });
    // The file's size and checksum are of its bytes before compression:
    // worked out beside the reading too.
    std::future<std::pair<long long, std::string>> sums = std::async(std::launch::async, [&bytes] {
      QPDF scratch;
      scratch.emptyPDF();
      QPDFObjectHandle params =
          QPDFEFStreamObjectHelper::createEFStream(scratch, bytes).getObjectHandle().getDict().getKey("/Params");
      return std::make_pair(params.getKey("/Size").getIntValue(), params.getKey("/CheckSum").getStringValue());
    });
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile(name.c_str(), pdf.data(), pdf.size());
    // Every object is read now (adding one needs them all read).
    document.fixDanglingReferences();
    if (evenRead.valid()) {
      QPDFPageDocumentHelper pages(document);
      const std::vector<QPDFPageObjectHelper> odd = pages.getAllPages();
      const std::vector<QPDFObjectHandle> between = evenRead.get();
      if (odd.size() != between.size() && odd.size() != between.size() + 1)
        throw std::runtime_error("the document's two parts have " + std::to_string(odd.size()) + " and " +
                                 std::to_string(between.size()) + " pages");
      for (size_t i = 0; i < between.size(); ++i)
        pages.addPageAt(QPDFPageObjectHelper(between[i]), false, odd[i]);
    }
    QPDFObjectHandle file = document.newStream();
    if (deflated.empty())
      file.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    else
      file.replaceStreamData(deflated, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    const auto [size, checksum] = sums.get();
    QPDFObjectHandle params = QPDFObjectHandle::newDictionary();
    params.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    params.replaceKey("/CheckSum", QPDFObjectHandle::newString(checksum));
    file.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
    file.getDict().replaceKey("/Params", params);
    QPDFEFStreamObjectHelper stream(file);
    if (!type.empty())
      stream.setSubtype(type);
    QPDFEmbeddedFileDocumentHelper(document).replaceEmbeddedFile(
        name, QPDFFileSpecObjectHelper::createFileSpec(document, name, stream));
    // Compressed here when it is not yet.
    Pl_Flate::setCompressionLevel(Z_BEST_SPEED);
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // The page streams are compressed already: copied as they are, only the
    // new file is compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

} // namespace wyn

extern "C" wyn::PdfAttachFn WynPdfAttacher() { return &wyn::AttachFileToPdfWithQpdf; }
