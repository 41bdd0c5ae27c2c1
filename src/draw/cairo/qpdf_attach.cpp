// SPDX-License-Identifier: MIT
// The files a PDF carries (the bill it was printed from), added with qpdf:
// cairo writes no embedded files.
#include <memory>
#include <stdexcept>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoImpl.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

PdfEmbeddedFile PrepareEmbeddedFile(std::string name, const std::string& bytes, std::string type) {
  try {
    PdfEmbeddedFile file;
    file.strName = std::move(name);
    file.strType = std::move(type);
    file.nSize = bytes.size();
    const auto* pBytes = reinterpret_cast<const unsigned char*>(bytes.data());
    // Compressed as qpdf compresses a stream it writes.
    Pl_String sink("embedded file", nullptr, file.strDeflated);
    Pl_Flate deflate("embedded file", &sink, Pl_Flate::a_deflate);
    deflate.write(pBytes, bytes.size());
    deflate.finish();
    // The sum a reader checks the file against.
    const std::shared_ptr<QPDFCryptoImpl> crypto = QPDFCryptoProvider::getImpl();
    crypto->MD5_init();
    crypto->MD5_update(pBytes, bytes.size());
    crypto->MD5_finalize();
    QPDFCryptoImpl::MD5_Digest digest;
    crypto->MD5_digest(digest);
    file.strMd5.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    return file;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the file could not be attached: ") + e.what());
  }
}

void AttachFilesToPdf(std::string& pdf, std::span<const PdfEmbeddedFile> files) {
  if (files.empty())
    return;
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile(files.front().strName.c_str(), pdf.data(), pdf.size());
    QPDFEmbeddedFileDocumentHelper embedded(document);
    for (const PdfEmbeddedFile& file : files) {
      // The stream holds the bytes compressed already; its parameters
      // (size, checksum) are those of the bytes themselves.
      QPDFObjectHandle stream = document.newStream();
      stream.replaceStreamData(file.strDeflated, QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
      QPDFObjectHandle params = QPDFObjectHandle::newDictionary();
      params.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(file.nSize)));
      params.replaceKey("/CheckSum", QPDFObjectHandle::newString(file.strMd5));
      QPDFObjectHandle dict = stream.getDict();
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
      dict.replaceKey("/Params", params);
      QPDFEFStreamObjectHelper helper(stream);
      if (!file.strType.empty())
        helper.setSubtype(file.strType);
      embedded.replaceEmbeddedFile(file.strName,
                                   QPDFFileSpecObjectHelper::createFileSpec(document, file.strName, helper));
    }
    QPDFWriter writer(document);
    writer.setOutputMemory();
    // cairo's streams and the files are compressed already: they are copied
    // as they are.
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
