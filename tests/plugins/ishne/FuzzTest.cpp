// A small fuzz corpus: ISHNE files and side files damaged at random (fixed seeds, so every run sees the same
// files). Whatever is damaged, the reader gives a recording or a clear error, and never reads outside what it was
// given; the sanitizers watch every read.

#include "IshneTestFiles.h"

#include "plugins/ishne/ISHNEHolter.h"
#include "plugins/ishne/IshneHeader.h"
#include "plugins/ishne/SideFiles.h"
#include "tests/support/IshneBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace Velt::Ishne {
namespace {

using namespace TestSupport;
using Test::CBytes;
using Test::CTempFolder;

// Opens the file as the kernel would and reads it all, a window at a time; false when it was refused.
bool OpenAndReadAll(const std::string& path) {
    // A file failing the acceptance test counts as refused, and its constructor is not tried.
    if (!IsIshneFile(path))
        return false;
    std::unique_ptr<CISHNEHolter> holter;
    try {
        holter = std::make_unique<CISHNEHolter>(path);
    } catch (const std::runtime_error& e) {
        // The exception must carry a text of more than ten characters. Another type of exception
        // is not caught here and fails the test.
        EXPECT_GT(std::string(e.what()).size(), 10u) << "a clear error";
        return false;
    }
    const unsigned total = unsigned(holter->GetSamplesPerLead());
    // The windows start at the beginning, in the middle, on the last sample, exactly at the end
    // and past it. For an empty recording, total - 1 would wrap round to a huge unsigned number,
    // so 0 is used instead.
    for (unsigned start : {0u, total / 2, total > 0 ? total - 1 : 0u, total, total + 5})
        try {
            const CHolterECGPtr chunk = holter->GetECG(start, 700, false);
            for (const auto& channel : *chunk)
                EXPECT_LE(channel->size(), 700u);
        } catch (const std::runtime_error&) {
            // two slots with the same standard lead: every window is refused, as it should be
        }
    return true;
}

TEST(IshneFuzzTest, DamagedHeadersOpenOrFailClearly) {
    CTempFolder folder;
    // The standard fixes the numbers mt19937 gives for a seed, and the code takes remainders
    // instead of using a library distribution, whose results may differ between implementations.
    std::mt19937 random(20240115);
    SIshneHeader header;
    header.leads = 3;
    header.firstName = "Fuzz";
    header.extension = SIshneExtension{"visit", "site", "protocol", {}};
    std::vector<std::int16_t> samples(3 * 400);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(i * 37);
    // Byte offsets from the start of the file. Those up to 22 are written as 32-bit fields and the
    // others as 16-bit ones, so 65535 becomes -1 in a short field.
    const std::size_t fields[] = {10, 14, 18, 22, 156, 158, 160, 164, 206, 208, 210, 272};
    const std::int32_t extremes[] = {0, -1, 1, 12, 13, 15, 16, 32767, -32768, 65535, 0x7FFFFFFF, -9};
    int opened = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        CIshneBytes bytes(header);
        // The checksum is made before the damage and not mended afterwards. A wrong checksum alone
        // does not refuse a file, so the damaged values still reach the reader.
        bytes.SetSamples(samples).UpdateChecksum();
        // The rounds take turns: 0 sets one field to an extreme, 1 overwrites eight random bytes,
        // 2 cuts the file short, and 3 does the first two together. Of 300 rounds each kind gets
        // 75.
        const int damage = round % 4;
        if (damage == 0 || damage == 3) {
            const std::size_t field = fields[random() % std::size(fields)];
            const std::int32_t value = extremes[random() % std::size(extremes)];
            if (field <= 22)
                bytes.SetInt32(field, value);
            else
                bytes.SetInt16(field, std::int16_t(value));
        }
        // The offsets run from 10 to 521, so the magic and the stored checksum in front stay
        // intact.
        if (damage == 1 || damage == 3)
            for (int flips = 0; flips < 8; ++flips)
                bytes.SetRaw(10 + random() % 512, std::vector<std::uint8_t>{std::uint8_t(random())});
        // 522 + 135 + 1200 * 2 = 3057, so between 0 and 3056 bytes are kept, and the cut can fall
        // in any part of the file.
        if (damage == 2)
            bytes.Truncate(random() % (522 + 135 + samples.size() * 2));
        const std::string path = folder.File("fuzz.ecg");
        bytes.WriteTo(path);
        (OpenAndReadAll(path) ? opened : refused)++;
    }
    // Both outcomes must occur, or the damage would be too mild or too heavy to test one of the
    // two paths.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST(IshneFuzzTest, DamagedSideFilesNeverStopTheRecording) {
    CTempFolder folder;
    std::mt19937 random(7);
    CBytes ann;
    // 8 + 2 + 4 + 508 = 522 bytes stand before the last number, and the beats follow it in four
    // bytes each.
    ann.Text("ANN  1.0").U16(0).U32(0).Zeros(508).U32(100);
    for (int i = 0; i < 40; ++i)
        ann.Text(i % 5 ? "N" : "X").U8(0).U16(std::uint16_t(50 + i));
    CBytes cba;
    cba.Text("CEBA 1.0").Text("BEAT_START").U32(3).U16(1).U32(10).U16(9).U32(20).U16(1).U32(30);
    cba.Text("BEAT_END__").Text("RHYT_START").U32(1).U16(15).U32(5).U32(40);
    cba.Text("RHYT_END__").Text("NOIS_START").U32(1).U32(12).U32(18);
    cba.Text("NOIS_END__").Text("BT_NOISE_S").U32(1).U16(2).U32(15).Text("BT_NOISE_E");
    const std::string texts[] = {
        "ISHNE GI\nRR (ms) export from x\n1\t800\tN\t'\n2\t400\tV\tV Couplet\t'\n3\t600\tN\tV Run(3)\n",
        "RR (ms) export from y\n1\t800\tN\tSVPB C.I.=800ms,Brady\n2\t900\tNPR\tPause,TgV\n",
        "ISHNE Mortara\nRR (ms) export from x\n500\t800\tN\n1300\t800\tV\tV Couplet\n1700\t400\tV\n",
        "ISHNE VELT\nRR (ms) export from x\n100\t800\tN\n260\t800\tS\tSV Run(3)\n340\t400\tS\n420\t400\tS\n",
        "QRS\tType\tRR\n100\t0\t\n200\t2\t\n",
        "0000000100,000100,000\n0000000200,000100,002\n"};
    SIshneHeader header;
    header.leads = 1;
    CIshneBytes recording(header);
    recording.SetSamples(std::vector<std::int16_t>(5000, 1)).UpdateChecksum();
    const std::string path = folder.File("rec.ecg");
    recording.WriteTo(path);
    // Overwrites six bytes behind the first keep bytes, then cuts the end. The files given must be
    // longer than keep, which holds for both binary lists with 8; their magic therefore survives
    // and the damage reaches the parser. Since the new length is capped at the old one, some files
    // stay whole. Texts use 0 and can end up empty.
    const auto damaged = [&](std::vector<std::uint8_t> bytes, std::size_t keep) {
        for (int flips = 0; flips < 6 && !bytes.empty(); ++flips)
            bytes[keep + random() % (bytes.size() - std::min(keep, bytes.size() - 1))] = std::uint8_t(random());
        bytes.resize(std::min<std::size_t>(bytes.size(), keep + random() % (bytes.size() + 1)));
        return bytes;
    };
    for (int round = 0; round < 200; ++round) {
        // The side files of earlier rounds go first, so that the recording has just the one
        // damaged in this round beside it.
        std::filesystem::remove(folder.File("rec.ann"));
        std::filesystem::remove(folder.File("rec.cba"));
        std::filesystem::remove(folder.File("rec.txt"));
        switch (round % 3) {
        case 0:
            folder.Write("rec.ann", damaged(ann.Get(), 8));
            break;
        case 1:
            folder.Write("rec.cba", damaged(cba.Get(), 8));
            break;
        default: {
            const std::string& text = texts[random() % std::size(texts)];
            folder.Write("rec.txt", damaged(std::vector<std::uint8_t>(text.begin(), text.end()), 0));
        }
        }
        // The recording itself is intact, so an exception from here means that a side file stopped
        // it, which fails the test.
        CISHNEHolter holter(path);
        for (auto it = holter.GetAnnotationSet().begin(); it != holter.GetAnnotationSet().end(); ++it) {
            const double start = (*it)->GetStart();
            // One lead with 5000 samples ends at 4999. NaN is allowed for an annotation without a
            // start.
            EXPECT_TRUE(std::isnan(start) || (start >= 0 && start <= 4999)) << "limited to the recording";
        }
        holter.GetECG(0, 5000, false);
    }
}

} // namespace
} // namespace Velt::Ishne
