#include "tests/support/IshneCheck.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace Velt::TestSupport {

namespace {

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::int16_t I16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(U16(p));
}
std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(U16(p)) |
                                     (static_cast<std::uint32_t>(U16(p + 2)) << 16));
}

// CRC-16/CCITT-FALSE bit by bit (the writer uses a table).
std::uint16_t BitwiseCrc(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < to; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

std::string Show(std::int64_t v) {
    return std::to_string(v);
}

} // namespace

std::vector<std::string> CheckTruth(const SHolterTruth& truth) {
    std::vector<std::string> problems;
    if (truth.leads < 1 || truth.leads > 12) {
        problems.push_back("truth: lead count " + Show(truth.leads) + " is not 1 to 12");
    }
    if (static_cast<int>(truth.leadCodes.size()) != truth.leads) {
        problems.push_back("truth: " + Show(static_cast<std::int64_t>(truth.leadCodes.size())) + " lead codes for " +
                           Show(truth.leads) + " leads");
    }
    if (truth.samplingRate < 1 || truth.samplingRate > 32767) {
        problems.push_back("truth: sampling rate " + Show(truth.samplingRate) + " is out of range");
    }
    if (truth.resolutionNanovolts < 1 || truth.resolutionNanovolts > 32767) {
        problems.push_back("truth: resolution " + Show(truth.resolutionNanovolts) + " nV is out of range");
    }
    if (truth.samplesPerLead < 1) {
        problems.push_back("truth: no samples");
    }
    for (std::size_t i = 0; i < truth.beats.size(); ++i) {
        const std::int64_t s = truth.beats[i].sample;
        if (s < 0 || s >= truth.samplesPerLead) {
            problems.push_back("truth: beat " + Show(static_cast<std::int64_t>(i)) + " at sample " + Show(s) +
                               " lies outside the recording");
            break;
        }
        if (i > 0 && s <= truth.beats[i - 1].sample) {
            problems.push_back("truth: beat " + Show(static_cast<std::int64_t>(i)) + " at sample " + Show(s) +
                               " is not after the beat before it");
            break;
        }
    }
    for (const SEpisode& e : truth.episodes) {
        if (e.start < 0 || e.end < e.start || e.end >= truth.samplesPerLead || e.lead < kAllLeads ||
            e.lead >= truth.leads) {
            problems.push_back("truth: " + std::string(EpisodeKindName(e.kind)) + " episode " + Show(e.start) + "-" +
                               Show(e.end) + " on lead " + Show(e.lead) + " is not inside the recording");
            break;
        }
    }
    return problems;
}

std::vector<std::string> CheckIshneAgainstTruth(const std::filesystem::path& ecgPath, const SHolterTruth& truth) {
    std::vector<std::string> problems = CheckTruth(truth);
    auto problem = [&](const std::string& text) { problems.push_back(ecgPath.string() + ": " + text); };
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(ecgPath, error);
    std::ifstream in(ecgPath, std::ios::binary);
    if (error || !in) {
        problem("cannot be opened");
        return problems;
    }
    std::vector<std::uint8_t> head(522);
    if (fileSize < head.size() || !in.read(reinterpret_cast<char*>(head.data()), 522)) {
        problem("is shorter than the 522 bytes of magic, checksum and header (" +
                Show(static_cast<std::int64_t>(fileSize)) + " bytes)");
        return problems;
    }
    if (std::string(head.begin(), head.begin() + 8) != "ISHNE1.0") {
        problem("does not start with the magic ISHNE1.0");
    }
    const std::int32_t variableSize = I32(&head[10]);
    if (variableSize < 0 || static_cast<std::uintmax_t>(522 + static_cast<std::int64_t>(variableSize)) > fileSize) {
        problem("variable-length block size " + Show(variableSize) + " does not fit the file");
        return problems;
    }
    head.resize(522 + static_cast<std::size_t>(variableSize));
    if (variableSize > 0 && !in.read(reinterpret_cast<char*>(head.data() + 522), variableSize)) {
        problem("cannot read the variable-length block");
        return problems;
    }
    const std::uint16_t stored = U16(&head[8]);
    const std::uint16_t computed = BitwiseCrc(head, 10, head.size());
    if (stored != computed) {
        problem("header checksum " + Show(stored) + " does not match the computed " + Show(computed));
    }
    if (I32(&head[18]) != 522) {
        problem("variable-length block offset is " + Show(I32(&head[18])) + ", not 522");
    }
    if (I32(&head[22]) != 522 + variableSize) {
        problem("samples block offset is " + Show(I32(&head[22])) + ", not " + Show(522 + variableSize));
    }
    const std::int16_t leads = I16(&head[156]);
    if (leads != truth.leads) {
        problem("lead count is " + Show(leads) + ", the truth says " + Show(truth.leads));
    }
    for (int slot = 0; slot < 12; ++slot) {
        const std::int16_t code = I16(&head[158 + 2 * slot]);
        const std::int16_t resolution = I16(&head[206 + 2 * slot]);
        const bool used = slot < truth.leads;
        const std::int16_t expected = used && slot < static_cast<int>(truth.leadCodes.size())
                                          ? truth.leadCodes[static_cast<std::size_t>(slot)]
                                          : std::int16_t{-9};
        if (code != expected) {
            problem("lead slot " + Show(slot) + " has code " + Show(code) + ", expected " + Show(expected));
        }
        if (used && resolution != truth.resolutionNanovolts) {
            problem("lead slot " + Show(slot) + " has resolution " + Show(resolution) + " nV, the truth says " +
                    Show(truth.resolutionNanovolts));
        }
    }
    const std::int16_t rate = I16(&head[272]);
    if (rate != truth.samplingRate) {
        problem("sampling rate is " + Show(rate) + " Hz, the truth says " + Show(truth.samplingRate));
    }
    const SDateTime& s = truth.start;
    const std::array<int, 6> fileStart{I16(&head[138]), I16(&head[140]), I16(&head[142]),
                                       I16(&head[150]), I16(&head[152]), I16(&head[154])};
    const std::array<int, 6> truthStart{s.day, s.month, s.year, s.hour, s.minute, s.second};
    if (fileStart != truthStart) {
        problem("record date and start time differ from the truth's start");
    }
    const std::int64_t countField = I32(&head[14]);
    const std::int64_t expectedCount =
        truth.sampleCountPerLead ? truth.samplesPerLead : truth.samplesPerLead * truth.leads;
    if (countField != expectedCount) {
        problem("samples block size is " + Show(countField) + ", expected " + Show(expectedCount) +
                (truth.sampleCountPerLead ? " (samples per lead)" : " (samples over all leads)"));
    }
    const std::int64_t expectedSize =
        522 + static_cast<std::int64_t>(variableSize) + 2 * truth.samplesPerLead * std::max(1, truth.leads);
    if (static_cast<std::int64_t>(fileSize) != expectedSize) {
        problem("file size is " + Show(static_cast<std::int64_t>(fileSize)) + " bytes, expected " + Show(expectedSize));
        return problems;
    }
    // Read the samples: none may be the invalid mark, and the signal must not be all zero.
    std::vector<char> buffer(1 << 20);
    std::int64_t nonZero = 0;
    std::int64_t invalid = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i + 1 < got; i += 2) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data() + i);
            const std::int16_t v = I16(p);
            nonZero += v != 0;
            invalid += v == -32768;
        }
    }
    if (invalid > 0) {
        problem(Show(invalid) + " samples hold the invalid mark -32768");
    }
    if (nonZero == 0) {
        problem("every sample is zero");
    }
    return problems;
}

} // namespace Velt::TestSupport
