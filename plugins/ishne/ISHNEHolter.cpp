#include "plugins/ishne/ISHNEHolter.h"

#include "aecg/AnnotatedECG.h"
#include "model/TextFormat.h"
#include "plugins/common/ParameterFile.h"
#include "plugins/ishne/SideFiles.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Velt {

namespace bip = boost::interprocess;
namespace fs = std::filesystem;
using namespace Ishne;

namespace {

bip::file_mapping OpenMapping(const std::string& path) {
    try {
        return bip::file_mapping(path.c_str(), bip::read_only);
    } catch (const bip::interprocess_exception& e) {
        throw std::runtime_error(FormatText("Unable to open the file %s: %s", path.c_str(), e.what()));
    }
}

std::uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw std::runtime_error(FormatText("Unable to open the file %s: %s", path.c_str(), ec.message().c_str()));
    return size;
}

const char* RaceCode(int race) {
    switch (race) {
    case 1:
        return "2106-3";
    case 2:
        return "2054-5";
    case 3:
        return "2028-9";
    case 4:
        return "2131-1";
    default:
        return "";
    }
}

// A sample moved by the baseline offset, held inside the 16-bit range: a valid sample never wraps round to the
// other end of the scale nor becomes the invalid-sample mark.
std::int16_t ShiftSample(std::int16_t sample, int offset) {
    if (sample == CShortDataChannel::kInvalidSample || offset == 0)
        return sample;
    return std::int16_t(std::clamp(int(sample) + offset, -32767, 32767));
}

} // namespace

CISHNEHolter::CISHNEHolter(const std::string& path, const std::string& libraryPath)
    : CHolter("ISHNE", path), m_File(OpenMapping(path)), m_nFileSize(FileSize(path)) {
    if (m_nFileSize < kVariableBlockStart)
        throw std::runtime_error(FormatText("Invalid ISHNE file %s: it is shorter than its header", path.c_str()));
    {
        bip::mapped_region region(m_File, bip::read_only, bip::offset_t(kHeaderOffset), kHeaderSize);
        std::memcpy(&m_Header, region.get_address(), kHeaderSize);
    }
    ValidateHeader(m_Header);
    if (kVariableBlockStart + std::uint64_t(m_Header.VarLengthBlockSize) > m_nFileSize)
        throw std::runtime_error(
            FormatText("Invalid ISHNE file %s: its variable-length block of %d bytes reaches past the end of the file",
                       path.c_str(), int(m_Header.VarLengthBlockSize)));
    ReadChecksum();

    m_nSampleRate = unsigned(m_Header.SamplingRate);
    m_nBaselineOffset = 0;
    m_nLeads = m_Header.nLeads;
    m_nResolution = CountsPerMillivolt(m_Header.Resolution[0]);
    m_nSamplesPerLead = int(std::min<std::int64_t>(Ishne::SamplesPerLead(m_Header, m_nFileSize), INT32_MAX));
    ReadTimes();
    ReadSubject();
    ReadExtension();
    m_Properties.SetProperty("ISHNE_Header", m_Header);
    if (!libraryPath.empty())
        ApplyParameterFile(libraryPath);

    if (!ReadSideFiles())
        AddReadingProcessInfo(3, "Unable to read annotations file");
    else
        ConvertArtifactBeatsToNoise(m_Annotations, AnnotationSpecification::AT_BEAT_ARTEFACT);
    AddRelatedFiles();
}

CISHNEHolter::~CISHNEHolter() = default;

void CISHNEHolter::ReadChecksum() {
    const std::size_t length = std::size_t(kVariableBlockStart) + std::size_t(m_Header.VarLengthBlockSize);
    bip::mapped_region region(m_File, bip::read_only, 0, length);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(region.get_address());
        std::uint16_t stored = 0;
        std::memcpy(&stored, bytes + kChecksumOffset, sizeof stored);
        const std::uint16_t computed = Checksum({bytes + kHeaderOffset, length - std::size_t(kHeaderOffset)});
        m_Properties.SetProperty("Read Checksum", stored);
        m_Properties.SetProperty("Computed Checksum", computed);
        if (stored != computed)
            AddReadingProcessInfo(2, "Checksum failed! Holter may be corrupted");
    } catch (const std::exception&) {
        AddReadingProcessInfo(1, "Unable to read checksum!");
    }
}

void CISHNEHolter::ReadTimes() {
    Aecg::CAnnotatedECG* doc = GetAnnotatedECG();
    if (!doc)
        return;
    const std::string start =
        FormatText("%d%02d%02d%02d%02d%02d", m_Header.RecordDate[2], m_Header.RecordDate[1], m_Header.RecordDate[0],
                   m_Header.StartTime[0], m_Header.StartTime[1], m_Header.StartTime[2]);
    Aecg::SetSeriesStartTimeText(*doc, start, "%Y%m%d%H%M%S");
    const boost::posix_time::ptime begin = GetStartTime();
    if (begin.is_special())
        return;
    const std::int64_t micros = std::int64_t(m_nSamplesPerLead) * 1000000 / std::int64_t(m_nSampleRate);
    Aecg::SetSeriesEndTime(*doc, begin + boost::posix_time::microseconds(micros));
}

void CISHNEHolter::ReadSubject() {
    Aecg::CAnnotatedECG* doc = GetAnnotatedECG();
    if (!doc)
        return;
    const std::int16_t* birth = m_Header.BirthDate;
    if (birth[0] != kAbsent && birth[1] != kAbsent && birth[2] != kAbsent)
        Aecg::SetSubjectBirthDate(*doc, FormatText("%d%02d%02d", birth[2], birth[1], birth[0]), "%Y%m%d");
    Aecg::SetSubjectGender(*doc, m_Header.Sex == 1 ? "M" : m_Header.Sex == 2 ? "F" : "");
    if (m_Header.Race != 0) {
        Aecg::SetSubjectRaceCode(*doc, RaceCode(m_Header.Race));
        Aecg::SetSubjectRaceCodeSystem(*doc, kRaceCodeSystem);
    }
    Aecg::CSeriesAuthor& author = doc->m_Component.GetAt(0).m_Series.m_Author.m_SeriesAuthor;
    author.m_ManufacturedSeriesDevice.m_ManufacturerModelName.m_Text = FieldText(m_Header.Recorder);
    author.m_ManufacturerOrganization.m_Name.SetText(FieldText(m_Header.Copyright));
    Aecg::SetSubjectId(*doc, FieldText(m_Header.ID));
    Aecg::SetSubjectLastName(*doc, FieldText(m_Header.LastName));
    Aecg::SetSubjectFirstName(*doc, FieldText(m_Header.FirstName));
}

void CISHNEHolter::ReadExtension() {
    if (m_Header.VarLengthBlockSize < 1 || m_Header.OffsetVarLengthBlock < 0)
        return;
    const std::uint64_t offset = std::uint64_t(m_Header.OffsetVarLengthBlock);
    if (offset + kExtensionMagicSize + sizeof(SPCL_HDRBLK_EX) > m_nFileSize)
        return;
    SPCL_HDRBLK_EX extension;
    {
        bip::mapped_region region(m_File, bip::read_only, bip::offset_t(offset),
                                  kExtensionMagicSize + sizeof(SPCL_HDRBLK_EX));
        const char* bytes = static_cast<const char*>(region.get_address());
        if (std::memcmp(bytes, kExtensionMagic, kExtensionMagicSize) != 0)
            return;
        std::memcpy(&extension, bytes + kExtensionMagicSize, sizeof extension);
    }
    if (Aecg::CAnnotatedECG* doc = GetAnnotatedECG()) {
        Aecg::SetTimepointEventCode(*doc, FieldText(extension.Visit));
        Aecg::SetSiteId(*doc, FieldText(extension.Site));
        Aecg::SetProtocolId(*doc, FieldText(extension.Protocol));
    }
    m_Properties.SetProperty("ISHNE_Special_Extension_2", extension);
}

void CISHNEHolter::ApplyParameterFile(const std::string& libraryPath) {
    Aecg::CAnnotatedECG* doc = GetAnnotatedECG();
    if (!doc)
        return;
    PluginSystem::CRecordingParameters values;
    values.samplingRate = std::int32_t(m_nSampleRate);
    values.resolution = m_nResolution;
    values.leadCount = m_nLeads;
    values.samplesPerLead = m_nSamplesPerLead;
    values.baselineOffset = m_nBaselineOffset;
    PluginSystem::ApplyParameterFile(libraryPath, *doc, values);
    // Values that no recording can have are not taken: the file's own stay.
    if (values.samplingRate > 0)
        m_nSampleRate = unsigned(values.samplingRate);
    if (values.resolution > 0 && values.resolution <= 65535 && values.resolution != m_nResolution) {
        m_nResolution = static_cast<unsigned short>(values.resolution);
        m_bResolutionOverridden = true;
    }
    if (values.leadCount > 0)
        m_nLeads = values.leadCount;
    if (values.samplesPerLead >= 0)
        m_nSamplesPerLead = values.samplesPerLead;
    m_nBaselineOffset = values.baselineOffset;
}

void CISHNEHolter::AddRelatedFiles() {
    for (const char* extension : {"ann", "cba", "txt"}) {
        fs::path related(m_FilePath);
        related.replace_extension(extension);
        std::error_code ec;
        if (fs::exists(related, ec))
            m_RelatedFiles.insert(related.string());
    }
}

int CISHNEHolter::DetectSideFile() const {
    return Ishne::DetectSideFile(m_FilePath);
}

bool CISHNEHolter::ReadSideFiles() {
    return Ishne::ReadSideFiles(m_FilePath, m_Annotations, int(m_nSampleRate), m_nSamplesPerLead);
}

bool CISHNEHolter::ReadAnnotationFile() {
    return Ishne::ReadAnnotationFile(SideFilePath(m_FilePath, ".ann"), m_Annotations);
}

bool CISHNEHolter::ReadBeatListFile() {
    return Ishne::ReadBeatListFile(SideFilePath(m_FilePath, ".cba"), m_Annotations);
}

bool CISHNEHolter::ReadRRExportText() {
    return Ishne::ReadRRExportText(SideFilePath(m_FilePath, ".txt"), m_Annotations, int(m_nSampleRate));
}

bool CISHNEHolter::ReadBeatTypeText() {
    return Ishne::ReadBeatTypeText(SideFilePath(m_FilePath, ".txt"), m_Annotations, int(m_nSampleRate));
}

bool CISHNEHolter::ReadBeatCodeText() {
    return Ishne::ReadBeatCodeText(SideFilePath(m_FilePath, ".txt"), m_Annotations, int(m_nSampleRate));
}

CHolterECGPtr CISHNEHolter::GetChunck(unsigned startSample, unsigned sampleCount) {
    CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
    if (sampleCount == 0)
        return chunk;
    const int rate = m_nSampleRate > 0 ? int(m_nSampleRate) : int(m_Header.SamplingRate);
    for (int slot = 0; slot < m_Header.nLeads; ++slot) {
        const int code = m_Header.LeadSpec[slot];
        if (code == kAbsent)
            continue;
        CLeadID lead(LeadSpecification::LEAD_SPECIFICATION(code), "");
        // Leads without a standard place of their own are told apart by a number: "Generic Bipolar1", "...2".
        if (code == LeadSpecification::LEAD_UNKNOWN || code == LeadSpecification::LEAD_GENERIC_BIPOLAR ||
            code == LeadSpecification::LEAD_CUSTOM) {
            for (int k = 1;; ++k) {
                lead = CLeadID(FormatText("%s%d", GetLeadName(code), k));
                if (!chunk->FindLead(lead))
                    break;
            }
        }
        const unsigned short resolution =
            m_bResolutionOverridden ? m_nResolution : CountsPerMillivolt(m_Header.Resolution[slot]);
        chunk->AddChannel(lead, resolution, rate, sampleCount);
    }
    ReadData(*chunk);
    return chunk;
}

bool CISHNEHolter::ReadData(CHolterECG& chunk) {
    const std::uint64_t first = chunk.GetStartSample();
    const std::uint64_t count = chunk.GetSampleCount();
    const std::uint64_t leads = std::uint64_t(m_Header.nLeads);
    const std::uint64_t frame = 2 * leads;
    // 64-bit offsets: recordings of many gigabytes are read where they lie.
    const std::uint64_t offset = kVariableBlockStart + std::uint64_t(m_Header.VarLengthBlockSize) + frame * first;
    const std::uint64_t length = frame * count;
    if (count == 0 || chunk.empty())
        return true;
    if (offset + length > m_nFileSize)
        return false;
    std::vector<int> slots;
    for (int slot = 0; slot < m_Header.nLeads; ++slot)
        if (m_Header.LeadSpec[slot] != kAbsent)
            slots.push_back(slot);
    try {
        bip::mapped_region view(m_File, bip::read_only, bip::offset_t(offset), std::size_t(length));
        const auto* bytes = static_cast<const std::uint8_t*>(view.get_address());
        const std::size_t channels = std::min(chunk.size(), slots.size());
        const int baseline = m_nBaselineOffset;
        for (std::size_t c = 0; c < channels; ++c) {
            CShortDataChannel& channel = *chunk[c];
            const std::size_t old = channel.size();
            channel.resize(old + count);
            std::int16_t* out = channel.data() + old;
            const std::uint8_t* in = bytes + 2 * std::size_t(slots[c]);
            for (std::uint64_t k = 0; k < count; ++k, in += frame)
                out[k] = std::int16_t(in[0] | (in[1] << 8));
            if (baseline != 0)
                for (std::uint64_t k = 0; k < count; ++k)
                    out[k] = ShiftSample(out[k], baseline);
        }
    } catch (const bip::interprocess_exception&) {
        return false;
    } catch (const std::bad_alloc& e) {
        throw std::runtime_error(e.what());
    }
    return true;
}

} // namespace Velt
