// SPDX-License-Identifier: MIT
// A PDF file made fit to keep (PDF/A-3b) and the files it carries (the bill
// it was printed from), both with qpdf: cairo writes neither the metadata a
// PDF/A reader asks for nor embedded files.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
#include <qpdf/QUtil.hh>

#include "draw/cairo/cairo_file_target.h"
#include "platform/file.h"

namespace wyn {

namespace {

// Compressed as qpdf compresses a stream it writes.
std::string Deflated(std::string_view bytes) {
  std::string deflated;
  Pl_String sink("deflated", nullptr, deflated);
  Pl_Flate deflate("deflated", &sink, Pl_Flate::a_deflate);
  deflate.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  deflate.finish();
  return deflated;
}

// The sRGB profile of the output intent, compressed: read once, as every
// file the program writes names the same.
const std::string& DeflatedSrgbProfile() {
  static const std::string deflated = [] {
    std::string profile;
    if (!ReadRegularFile(kSrgbProfilePath, profile) || profile.empty())
      throw std::runtime_error(std::string(kSrgbProfilePath) +
                               ": the sRGB colour profile cannot be read (package icc-profiles-free)");
    return Deflated(profile);
  }();
  return deflated;
}

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: out += c;
    }
  }
  return out;
}

// An information date as a time: "D:20130801093000+01'00'", or without
// the "D:" and the last "'" as cairo 1.16 writes it.
bool ReadPdfDate(std::string_view text, QUtil::QPDFTime* pTime) {
  if (text.starts_with("D:"))
    text.remove_prefix(2);
  QUtil::QPDFTime& t = *pTime;
  char zone = 'Z';
  int hours = 0, minutes = 0;
  const std::string date(text);
  const int n = std::sscanf(date.c_str(), "%4d%2d%2d%2d%2d%2d%c%2d'%2d", &t.year, &t.month, &t.day, &t.hour,
                            &t.minute, &t.second, &zone, &hours, &minutes);
  if (n == 6 || (n == 7 && zone == 'Z'))
    t.tz_delta = 0;
  else if (n == 9 && (zone == '+' || zone == '-'))
    t.tz_delta = (zone == '+' ? -1 : 1) * (hours * 60 + minutes);
  else
    return false;
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

// The same instant as XMP writes it ("2013-08-01T09:30:00+01:00").
std::string XmpDate(const QUtil::QPDFTime& t) {
  char date[48];
  // tz_delta counts minutes before UTC: a zone east of Greenwich is negative.
  const int offset = t.tz_delta < 0 ? -t.tz_delta : t.tz_delta;
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.tz_delta > 0 ? '-' : '+', offset / 60, offset % 60);
  return date;
}

std::string InfoText(QPDFObjectHandle info, const char* key) {
  QPDFObjectHandle value = info.getKey(key);
  return value.isString() ? value.getUTF8Value() : std::string();
}

// Rewrites the information's date under key in the full form
// ("D:20130801093000+01'00'") and gives it as XMP writes it; a date that
// cannot be read goes, as it says nothing a reader could check.
std::string NormaliseInfoDate(QPDFObjectHandle info, const char* key) {
  const std::string text = InfoText(info, key);
  if (text.empty())
    return {};
  QUtil::QPDFTime time;
  if (!ReadPdfDate(text, &time)) {
    info.removeKey(key);
    return {};
  }
  info.replaceKey(key, QPDFObjectHandle::newString(QUtil::qpdf_time_to_pdf_time(time)));
  return XmpDate(time);
}

// The XMP packet of a PDF/A-3b file, saying what its information
// dictionary says (a PDF/A reader holds the two to agree), whose dates are
// rewritten in full. Only the schemas PDF/A predefines, so that it needs
// no extension schema.
std::string XmpPacket(QPDFObjectHandle info) {
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "   <dc:format>application/pdf</dc:format>\n";
  const std::string title = InfoText(info, "/Title");
  if (!title.empty())
    xmp += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlText(title) + "</rdf:li></rdf:Alt></dc:title>\n";
  const auto property = [&xmp](const char* name, const std::string& value) {
    if (!value.empty())
      xmp += std::string("   <") + name + ">" + XmlText(value) + "</" + name + ">\n";
  };
  property("xmp:CreatorTool", InfoText(info, "/Creator"));
  property("xmp:CreateDate", NormaliseInfoDate(info, "/CreationDate"));
  property("xmp:ModifyDate", NormaliseInfoDate(info, "/ModDate"));
  property("pdf:Producer", InfoText(info, "/Producer"));
  xmp += "   <pdfaid:part>3</pdfaid:part>\n"
         "   <pdfaid:conformance>B</pdfaid:conformance>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>\n";
  return xmp;
}

// What PDF/A asks of the fonts and images cairo wrote, where cairo leaves
// it to a default: a CIDFontType2 names its glyph map (cairo's subsets map
// CIDs to glyphs one to one, which an absent map means), and no image asks
// to be smoothed.
void StateDefaults(QPDF& document) {
  for (QPDFObjectHandle object : document.getAllObjects()) {
    if (object.isStream()) {
      QPDFObjectHandle dict = object.getDict();
      if (dict.getKey("/Subtype").isNameAndEquals("/Image") && dict.hasKey("/Interpolate"))
        dict.removeKey("/Interpolate");
    } else if (object.isDictionaryOfType("/Font", "/CIDFontType2") && !object.hasKey("/CIDToGIDMap")) {
      object.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    }
  }
}

} // namespace

PdfEmbeddedFile PrepareEmbeddedFile(std::string name, const std::string& bytes, std::string type) {
  try {
    PdfEmbeddedFile file;
    file.strName = std::move(name);
    file.strType = std::move(type);
    file.nSize = bytes.size();
    file.strDeflated = Deflated(bytes);
    // The sum a reader checks the file against.
    const auto* pBytes = reinterpret_cast<const unsigned char*>(bytes.data());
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

void MakePdfA(std::string& pdf, std::span<const PdfEmbeddedFile> files) {
  const std::string& profile = DeflatedSrgbProfile();
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("PDF", pdf.data(), pdf.size());
    QPDFObjectHandle root = document.getRoot();
    QPDFObjectHandle info = document.getTrailer().getKey("/Info");

    // Left uncompressed (qpdf compresses no metadata stream), so that any
    // program finds it.
    QPDFObjectHandle metadata = document.newStream(XmpPacket(info));
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", metadata);

    // cairo draws in DeviceRGB: the output intent says that is sRGB.
    QPDFObjectHandle iccStream = document.newStream();
    iccStream.replaceStreamData(profile, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    iccStream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", iccStream);
    root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({document.makeIndirectObject(intent)}));

    StateDefaults(document);

    if (!files.empty()) {
      // The files are made with the document, from the same bill: its
      // creation date is theirs.
      const std::string date = InfoText(info, "/CreationDate");
      QPDFEmbeddedFileDocumentHelper embedded(document);
      QPDFObjectHandle associated = QPDFObjectHandle::newArray();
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
        // PDF/A names the type of every associated file; bytes of no
        // stated type are just bytes.
        helper.setSubtype(file.strType.empty() ? "application/octet-stream" : file.strType);
        if (!date.empty())
          helper.setModDate(date);
        QPDFFileSpecObjectHelper fileEntry = QPDFFileSpecObjectHelper::createFileSpec(document, file.strName, helper);
        // The file is the data the pages present as tables and graphs,
        // not the source they were made from (the bill's own text).
        fileEntry.getObjectHandle().replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Data"));
        embedded.replaceEmbeddedFile(file.strName, fileEntry);
        associated.appendItem(fileEntry.getObjectHandle());
      }
      root.replaceKey("/AF", associated);
    }

    QPDFWriter writer(document);
    writer.setOutputMemory();
    // cairo's streams and the files are compressed already: they are copied
    // as they are.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.setNewlineBeforeEndstream(true);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    pdf.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the PDF/A file could not be made: ") + e.what());
  }
}

} // namespace wyn
