// Writes the seed corpus of the exhibit fuzz target from the exhibit writer
// and the test pictures: qor_views_fuzz_seeds CORPUS_DIR (the folder
// exhibit_records below it). A seed is the exhibit count, four bytes, and
// the exhibit data.

#include "examdoc/QorQuestion.h"
#include "tests/support/RVFFixtures.h"
#include "tests/support/SeedFiles.h"
#include "views/ExhibitRecords.h"

#include <QtEndian>

#include <vector>

namespace {

QByteArray ExhibitSeed(const std::vector<TExhibitRecord>& exhibits)
{
    TMemoryStream block;
    WriteExhibitBlock(exhibits, block);
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(qint32(exhibits.size()), bytes.data());
    return bytes + block.Bytes();
}

TSeeds Seeds()
{
    const QByteArray gif = PictureBytes(TPictureFormat::Gif, QSize(5, 4));
    const QByteArray jpeg = PictureBytes(TPictureFormat::Jpeg, QSize(12, 9));
    return {
        { "none", ExhibitSeed({}) },
        { "one_gif", ExhibitSeed({ { QStringLiteral("Network"), kExhibitGif, gif } }) },
        { "one_jpeg", ExhibitSeed({ { QStringLiteral("Plan"), kExhibitJpeg, jpeg } }) },
        { "mixed", ExhibitSeed({ { QStringLiteral("Map"), kExhibitJpeg, jpeg },
                                 { QStringLiteral("Skipped"), 5, QByteArray("xyz") },
                                 { QStringLiteral("\u0421\u0445\u0435\u043C\u0430"), kExhibitGif, gif },
                                 { QString(), kExhibitGif, QByteArray() } }) },
        { "wrong_kind", ExhibitSeed({ { QStringLiteral("JPEG in a GIF record"), kExhibitGif, jpeg } }) },
    };
}

} // namespace

int main(int argc, char** argv)
{
    return WriteSeedCorporaMain(
        argc, argv, [] { return TSeedCorpora { { QStringLiteral("exhibit_records"), Seeds() } }; });
}
