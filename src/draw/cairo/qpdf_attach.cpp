// SPDX-License-Identifier: MIT
// The file a PDF carries (the bill it was printed from), added with qpdf:
// cairo writes no embedded files.
#include <memory>
#include <stdexcept>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

void AttachFileToPdf(std::string& pdf, const std::string& name, const std::string& bytes,
                     const std::string& type) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile(name.c_str(), pdf.data(), pdf.size());
    // The stream's parameters (size, checksum) are those of the bytes.
    QPDFEFStreamObjectHelper stream = QPDFEFStreamObjectHelper::createEFStream(document, bytes);
    if (!type.empty())
      stream.setSubtype(type);
    QPDFEmbeddedFileDocumentHelper(document).replaceEmbeddedFile(
        name, QPDFFileSpecObjectHelper::createFileSpec(document, name, stream));
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // cairo's streams are compressed already: they are copied as they are,
    // and only the new file is compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the file could not be attached: ") + e.what());
  }
}

} // namespace wyn
