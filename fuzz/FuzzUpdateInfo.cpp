// The update-info document and "components.xml": the first byte chooses, the
// rest is the document as it arrives. Even: read as the update-info document;
// the elements found are what they claim to be, and an updater entry either
// reads or fails with the entry error, its local path always below the
// download folder. Odd: the component "Qor Client" is looked up and its
// file names read. Either document may only fail with the parse error.

#include "update/SoftwareUpdater.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void FuzzUpdateInfo(const QByteArray& bytes)
{
    TUpdateInfoXML document(QStringLiteral("Qor Testing System"));
    TMemoryStream stream(bytes);
    try {
        document.LoadFromStream(stream);
    } catch (const EXMLParseError&) {
        Check(document.UpdateSection().isNull() && document.UpdaterSection().isNull());
        return;
    }
    Check(document.UpdateSection().isNull() || document.UpdateSection().tagName() == QLatin1String("update"));
    Check(document.FilesSection().isNull() || !document.UpdateSection().isNull());
    Check(document.UpdaterSection().isNull() || !document.FilesSection().isNull());
    try {
        document.IsUpdateAvailable(QStringLiteral("3.2.1"));
    } catch (const EUpdateInfoError&) {
        Check(!document.UpdateSection().hasAttribute(QStringLiteral("version")));
    }
    if (document.UpdaterSection().isNull())
        return;
    try {
        TUpdateFile file(document.UpdaterSection());
        file.SetDownloadingDirectory(QStringLiteral("/download"));
        for (const QString& part : file.Path().split(QLatin1Char('/')))
            Check(IsSafeLocalName(part));
        Check(file.UpdaterPath() == QStringLiteral("/download/") + file.Path());
        Check(file.DownloadURL() == file.Folders().URLFolders() + file.Name());
    } catch (const EUpdateInfoError&) {
    }
}

void FuzzComponents(const QByteArray& bytes)
{
    QDomDocument document;
    try {
        document = ParseXMLDocument(bytes);
    } catch (const EXMLParseError&) {
        return;
    }
    const QDomElement component = FindComponentNode(document.documentElement(), QStringLiteral("Qor Client"));
    Check(component.isNull() || component.attribute(QStringLiteral("name")) == QLatin1String("Qor Client"));
    QStringList names;
    for (QDomElement child = component.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names << child.attribute(QStringLiteral("name"));
    Check(names.size() <= bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        FuzzUpdateInfo(bytes);
    else
        FuzzComponents(bytes);
    return 0;
}
