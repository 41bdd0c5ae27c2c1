// SPDX-License-Identifier: MIT
#include "draw/cairo/qpdf_attach.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include "platform/thread.h"

namespace wyn {

void AttachFileToPdfWithQpdf(std::string& pdf, const PdfSecondPart& second, const std::string& name,
                             const std::string& bytes, const std::string& type, const std::string& deflated) {
  try {
    // The second document is read on a thread of its own while this one
    // reads the first; copied pages take their content from it as the
    // result is written.
    QPDF other;
    CThreadJob<std::vector<QPDFObjectHandle>> otherRead;
    if (!second.pdf.empty())
      otherRead = StartNewThreadJob([&other, &second] {
        other.setSuppressWarnings(true);
        other.processMemoryFile("second part", second.pdf.data(), second.pdf.size());
        other.fixDanglingReferences();
        return other.getAllPages();
      });
    // The file's size and checksum are of its bytes before compression:
    // worked out beside the reading too.
    const CThreadJob<std::pair<long long, std::string>> sums = StartNewThreadJob([&bytes] {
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
    if (otherRead.Valid()) {
      const std::vector<QPDFObjectHandle> firstPages = document.getAllPages();
      const std::vector<QPDFObjectHandle>& secondPages = otherRead.Get();
      const auto nFirst = static_cast<size_t>(std::count(second.order.begin(), second.order.end(), '0'));
      if (nFirst != firstPages.size() || second.order.size() - nFirst != secondPages.size())
        throw std::runtime_error("the document's two parts have " + std::to_string(firstPages.size()) + " and " +
                                 std::to_string(secondPages.size()) + " pages, not as their order says");
      // One flat list of the pages in their order.
      QPDFObjectHandle tree = document.getRoot().getKey("/Pages");
      QPDFObjectHandle kids = QPDFObjectHandle::newArray();
      size_t iFirst = 0;
      size_t iSecond = 0;
      for (const char part : second.order) {
        QPDFObjectHandle page =
            part == '0' ? firstPages[iFirst++] : document.copyForeignObject(secondPages[iSecond++]);
        page.replaceKey("/Parent", tree);
        kids.appendItem(page);
      }
      tree.replaceKey("/Kids", kids);
      tree.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
      document.updateAllPagesCache();
    }
    QPDFObjectHandle file = document.newStream();
    if (deflated.empty())
      file.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    else
      file.replaceStreamData(deflated, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    const auto& [size, checksum] = sums.Get();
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
