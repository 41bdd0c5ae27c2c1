// SPDX-License-Identifier: MIT
#include "draw/cairo/qpdf_attach.h"

#include <stdexcept>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

namespace wyn {

void AttachFileToPdfWithQpdf(std::string& pdf, const std::string& name, const std::string& bytes,
                     const std::string& type, const std::string& deflated) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile(name.c_str(), pdf.data(), pdf.size());
    // Size and checksum are of the bytes themselves.
    QPDFEFStreamObjectHelper stream = QPDFEFStreamObjectHelper::createEFStream(document, bytes);
    if (!type.empty())
      stream.setSubtype(type);
    if (!deflated.empty())
      stream.getObjectHandle().replaceStreamData(deflated, QPDFObjectHandle::newName("/FlateDecode"),
                                                 QPDFObjectHandle::newNull());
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
