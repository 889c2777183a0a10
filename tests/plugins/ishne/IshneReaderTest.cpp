// The IshneReader plug-in loaded by the kernel, opening ISHNE files made by the test generator: header values,
// subject data, times, properties, reading messages, channel labels and samples, and the refusal of broken headers.

#include "IshneTestFiles.h"

#include "aecg/AnnotatedECG.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "plugins/ishne/IshneHeader.h"
#include "plugins/kernel/Kernel.h"
#include "tests/support/IshneBytes.h"
#include "tests/support/SyntheticHolter.h"

#include <boost/date_time/posix_time/time_parsers.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velt::Ishne {
namespace {

using namespace TestSupport;
using boost::posix_time::time_from_string;
using Test::CTempFolder;

// The plug-in is loaded once, on the first call, and shared by the tests. The kernel is never
// deleted, so no recording opened through it can outlive it.
PluginSystem::CKernel& Kernel() {
    static PluginSystem::CKernel* kernel = [] {
        auto* k = new PluginSystem::CKernel();
        k->LoadPluginsFromFolder(VELT_ISHNE_PLUGIN, nullptr, false);
        return k;
    }();
    return *kernel;
}

// Takes the path the program takes: the registry chooses a reader for the file. Tests that
// construct CISHNEHolter directly skip this choice.
std::unique_ptr<CHolter> Open(const std::string& path) {
    return Kernel().GetInputRegistry().Open(path);
}

// Gives the text of the error, or an empty string when the file opens; the recording is dropped at
// once.
std::string OpenError(const std::string& path) {
    try {
        Open(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The lead counts the channels returned, not the slots of the file: a slot without a lead has no
// channel, and those after it move up. A channel that does not exist gives an empty vector instead
// of an exception.
std::vector<std::int16_t> Channel(CHolter& holter, unsigned start, unsigned count, unsigned lead) {
    const CHolterECGPtr chunk = holter.GetECG(start, count, false);
    return lead < chunk->size() ? std::vector<std::int16_t>(chunk->at(lead)->begin(), chunk->at(lead)->end())
                                : std::vector<std::int16_t>{};
}

// Without events, and with known numbers: 200 samples per second for 20 s give 4000 per lead, and
// the start at 22:45:30 gives an end of 22:45:50.
SSyntheticHolterOptions ShortRecording(int leads = 3, double seconds = 20) {
    SSyntheticHolterOptions options;
    options.leads = leads;
    options.samplingRate = 200;
    options.durationSeconds = seconds;
    options.mix = SEventMix::None();
    options.start = {2024, 3, 7, 22, 45, 30};
    return options;
}

// What a reader of a few lines, written from the file layout alone, finds in the file.
struct SPlainRead {
    int leads = 0;
    int rate = 0;
    std::vector<std::vector<std::int16_t>> samples;
};

// Goes by offsets alone and shares no code with the reader, so that a mistake in the reader's
// layout cannot hide in both. The numbers are copied as they lie in the file, which needs a
// little-endian machine.
SPlainRead ReadPlainly(const std::string& path) {
    // Opened at its end, so that the first position asked for is the size of the file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    auto i16 = [&](std::streamoff at) {
        std::int16_t v = 0;
        in.seekg(at).read(reinterpret_cast<char*>(&v), 2);
        return v;
    };
    std::int32_t variable = 0;
    in.seekg(10).read(reinterpret_cast<char*>(&variable), 4);
    SPlainRead read;
    read.leads = i16(156);
    read.rate = i16(272);
    const std::streamoff start = 522 + variable;
    // One frame holds a 16-bit sample of each lead. The division drops an incomplete last frame.
    const std::streamoff frames = (size - start) / (2 * read.leads);
    read.samples.resize(std::size_t(read.leads));
    in.seekg(start);
    // Samples are interleaved, one frame after the other, so each value read goes to the next lead
    // in turn.
    for (std::streamoff k = 0; k < frames; ++k)
        for (int lead = 0; lead < read.leads; ++lead) {
            std::int16_t v = 0;
            in.read(reinterpret_cast<char*>(&v), 2);
            read.samples[std::size_t(lead)].push_back(v);
        }
    return read;
}

// Every one of the twelve slots with the same resolution, as a header claiming more than twelve leads needs to be
// accepted at all.
CIshneBytes& AllSlotsAlike(CIshneBytes& bytes) {
    for (int slot = 0; slot < 12; ++slot)
        bytes.SetLeadResolution(slot, 5000);
    return bytes;
}
// For a temporary: it returns the object by value, so the result can be used in a longer
// expression without a reference to something already destroyed. Inside, the named parameter is an
// lvalue, so the call goes to the overload above and not to this one again.
CIshneBytes AllSlotsAlike(CIshneBytes&& bytes) {
    AllSlotsAlike(bytes);
    return std::move(bytes);
}

// Each test gets a temporary folder of its own, so the recordings, side files and parameter files
// of one test are not beside those of another.
class IshneReaderTest : public ::testing::Test {
protected:
    CTempFolder m_Folder;
};

TEST_F(IshneReaderTest, RegistersTheReaderThroughTheKernel) {
    std::list<std::string> formats, extensions, keys;
    Kernel().GetInputRegistry().GetFormatNames(formats);
    Kernel().GetInputRegistry().GetExtensions(extensions);
    Kernel().GetPluginNames(keys);
    // The whole lists are compared, so a second format or extension registered by the plug-in
    // would fail here too.
    EXPECT_EQ(formats, std::list<std::string>{"ISHNE"});
    EXPECT_EQ(extensions, std::list<std::string>{"ecg"});
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_STREQ(Kernel().GetPluginName(keys.front()), "ISHNE Holter plugin");
    EXPECT_STREQ(Kernel().GetPluginInfo(keys.front()), "This is a reader for ISHNE format Holters");
    EXPECT_STREQ(Kernel().GetPluginVersion(keys.front()), "for PluginSystem v2.0.0");
}

TEST_F(IshneReaderTest, OpensSubjectDataTimesAndPropertiesOfTheHeader) {
    const CSyntheticHolter synthetic(ShortRecording());
    SIshneHeader header = synthetic.IshneHeader();
    header.firstName = "Ada";
    header.lastName = "Lovelace-Byron";
    header.subjectId = "SUBJ-0042";
    header.birthDate = {10, 12, 1980};
    header.sex = 2;
    header.race = 3;
    header.recorder = "Recorder 7";
    header.copyright = "(c) Test clinic";
    header.extension = SIshneExtension{"VISIT-3", "SITE-12", "PROTO-9", {1, 2, 3, 4, 5, 6, 7, 8}};
    CIshneBytes bytes(header);
    // The checksum comes last, after the samples and header values are set, and the reading
    // messages expected below to be empty depend on it.
    bytes.SetSamples(synthetic.RenderAll()).UpdateChecksum();
    const std::string path = m_Folder.File("subject.ecg");
    bytes.WriteTo(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    ASSERT_TRUE(holter);
    EXPECT_EQ(holter->GetName(), "ISHNE");
    EXPECT_EQ(holter->GetSampleRate(), 200u);
    EXPECT_EQ(holter->GetNumberOfLeads(), 3);
    EXPECT_EQ(holter->GetResolution(), 200) << "1,000,000 / 5000 nV";
    // 200 samples per second * 20 s = 4000 per lead.
    EXPECT_EQ(holter->GetSamplesPerLead(), 4000);
    EXPECT_EQ(holter->GetStartTime(), time_from_string("2024-03-07 22:45:30"));
    EXPECT_EQ(holter->GetEndTime(), time_from_string("2024-03-07 22:45:50"));
    EXPECT_TRUE(holter->GetReadingProcessInfo().empty());

    Aecg::CAnnotatedECG& doc = *holter->GetAnnotatedECG();
    EXPECT_EQ(Aecg::GetSubjectFirstName(doc), "Ada");
    EXPECT_EQ(Aecg::GetSubjectLastName(doc), "Lovelace-Byron");
    EXPECT_EQ(Aecg::GetSubjectId(doc), "SUBJ-0042");
    EXPECT_EQ(Aecg::GetSubjectBirthDate(doc, "%Y%m%d"), "19801210");
    EXPECT_EQ(Aecg::GetRecorderName(doc, 0), "Recorder 7");
    EXPECT_EQ(Aecg::GetRecorderManufacturer(doc, 0), "(c) Test clinic");
    EXPECT_EQ(Aecg::GetTimepointEventCode(doc), "VISIT-3");
    auto& trial = doc.m_ComponentOf.m_TimepointEvent.m_ComponentOf.m_SubjectAssignment;
    auto& person = trial.m_Subject.m_TrialSubject.m_SubjectDemographicPerson;
    // The numeric codes are translated: sex 2 becomes "F" and race 3 becomes "2028-9", stored with
    // its code system.
    EXPECT_EQ(person.m_AdministrativeGenderCode.m_Code.Get(), "F");
    EXPECT_EQ(person.m_RaceCode.m_Code.Get(), "2028-9");
    EXPECT_EQ(person.m_RaceCode.m_CodeSystem.Get(), "2.16.840.1.113883.5.104");
    EXPECT_EQ(trial.m_ComponentOf.m_ClinicalTrial.m_Id.m_Extension.Get(), "PROTO-9");
    EXPECT_EQ(trial.m_ComponentOf.m_ClinicalTrial.m_Location.GetAt(0).m_TrialSite.m_Id.m_Extension.Get(), "SITE-12");

    Core::CPropertyMap& properties = holter->GetProperties();
    // The stored checksum lies at offset 8, after the eight characters of the magic.
    const std::uint16_t checksum = bytes.UInt16At(8);
    EXPECT_EQ(*properties.GetProperty<std::uint16_t>("Read Checksum"), checksum);
    EXPECT_EQ(*properties.GetProperty<std::uint16_t>("Computed Checksum"), checksum);
    const HDRBLK* kept = properties.GetProperty<HDRBLK>("ISHNE_Header");
    ASSERT_TRUE(kept);
    // The header is kept byte for byte: the 512 bytes from offset 10, after magic and checksum, up
    // to 522.
    EXPECT_EQ(std::memcmp(kept, bytes.Prefix().data() + 10, 512), 0);
    const SPCL_HDRBLK_EX* extension = properties.GetProperty<SPCL_HDRBLK_EX>("ISHNE_Special_Extension_2");
    ASSERT_TRUE(extension);
    EXPECT_EQ(FieldText(extension->Site), "SITE-12");
    // The eight extra bytes of the extension are kept in order; the last was written as 8.
    EXPECT_EQ(extension->Kept[7], 8);
}

// Absent parts make a date unknown: the record date is empty and the birth month is -9, so neither
// is stored. Race 7 still sets the code system but leaves the code empty. With no extension in the
// file, its property does not exist at all.
TEST_F(IshneReaderTest, UnknownDatesAndRacesStoreNothingAndARaceOutsideTheTableAnEmptyCode) {
    SIshneHeader header;
    header.leads = 1;
    header.recordDate = {};
    header.birthDate = {1, -9, 1970};
    header.race = 7;
    CIshneBytes bytes(header);
    bytes.SetSamples(std::vector<std::int16_t>(10, 1)).UpdateChecksum();
    const std::string path = m_Folder.File("dates.ecg");
    bytes.WriteTo(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    EXPECT_TRUE(holter->GetStartTime().is_not_a_date_time());
    Aecg::CAnnotatedECG& doc = *holter->GetAnnotatedECG();
    EXPECT_EQ(Aecg::GetSubjectBirthDate(doc, "%Y%m%d"), "");
    auto& person = doc.m_ComponentOf.m_TimepointEvent.m_ComponentOf.m_SubjectAssignment.m_Subject.m_TrialSubject
                       .m_SubjectDemographicPerson;
    EXPECT_EQ(person.m_RaceCode.m_Code.Get(), "");
    EXPECT_EQ(person.m_RaceCode.m_CodeSystem.Get(), "2.16.840.1.113883.5.104");
    EXPECT_FALSE(holter->GetProperties().HasProperty("ISHNE_Special_Extension_2"));
}

TEST_F(IshneReaderTest, ReadsTheSamplesAnIndependentReaderFinds) {
    // 30 s at 200 per second give 6000 samples per lead, the count the windows below are measured
    // against.
    const CSyntheticHolter synthetic(ShortRecording(3, 30));
    const std::string path = m_Folder.File("plain.ecg");
    synthetic.WriteIshne(path);

    const SPlainRead plain = ReadPlainly(path);
    const std::unique_ptr<CHolter> holter = Open(path);
    ASSERT_EQ(plain.leads, holter->GetNumberOfLeads());
    EXPECT_EQ(unsigned(plain.rate), holter->GetSampleRate());
    ASSERT_EQ(plain.samples[0].size(), std::size_t(holter->GetSamplesPerLead()));
    for (int lead = 0; lead < plain.leads; ++lead) {
        EXPECT_EQ(Channel(*holter, 0, 6000, unsigned(lead)), plain.samples[std::size_t(lead)]) << "lead " << lead;
        // The plain reader is checked against the generator as well, so the two readers cannot
        // agree on the same wrong samples.
        EXPECT_EQ(plain.samples[std::size_t(lead)], synthetic.RenderLead(lead));
    }
    // A window inside the recording, and one that runs past its end and is cut there.
    const auto middle = Channel(*holter, 1234, 100, 2);
    EXPECT_EQ(middle, std::vector<std::int16_t>(plain.samples[2].begin() + 1234, plain.samples[2].begin() + 1334));
    // From 5990 to the end at 6000 only 10 of the 100 samples are left.
    EXPECT_EQ(Channel(*holter, 5990, 100, 1).size(), 10u);
    // A start exactly at the end is no error: the chunk has no samples and no channels.
    const CHolterECGPtr past = holter->GetECG(6000, 100, false);
    EXPECT_EQ(past->GetSampleCount(), 0u);
    EXPECT_TRUE(past->empty());
}

TEST_F(IshneReaderTest, ReadsASampleCountWrittenPerLeadWithTheFullLength) {
    SSyntheticHolterOptions options = ShortRecording(3, 10);
    // The size field now gives 2000, the count of one lead, instead of 6000 for all three. Taken
    // as a total it would mean 666 per lead; the file holds all 6000 samples, so the reading per
    // lead fits.
    options.sampleCountPerLead = true;
    const CSyntheticHolter synthetic(options);
    const std::string path = m_Folder.File("perlead.ecg");
    synthetic.WriteIshne(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    EXPECT_EQ(holter->GetSamplesPerLead(), 2000);
    EXPECT_EQ(holter->GetEndTime(), time_from_string("2024-03-07 22:45:40"));
    EXPECT_EQ(Channel(*holter, 0, 2000, 1), synthetic.RenderLead(1));
}

TEST_F(IshneReaderTest, ReadsTheSizeFieldAsATotalWhenTheFileHoldsMore) {
    // 2 leads, 100 frames in the file, the field says 120 (a total): 60 per lead. The per-lead reading would need
    // 240 frames, which the file does not hold, so the total reading stands.
    SIshneHeader header;
    header.leads = 2;
    CIshneBytes bytes(header);
    std::vector<std::int16_t> samples(200);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(i);
    // Written after the samples, so that 120 stands in the field although 200 samples are in the
    // file.
    bytes.SetSamples(samples).SetSamplesBlockSize(120).UpdateChecksum();
    const std::string path = m_Folder.File("total.ecg");
    bytes.WriteTo(path);
    EXPECT_EQ(Open(path)->GetSamplesPerLead(), 60);
}

TEST_F(IshneReaderTest, ReadsATruncatedSampleBlockAsShorter) {
    const CSyntheticHolter synthetic(ShortRecording(3, 10));
    CIshneBytes bytes(synthetic.IshneHeader());
    bytes.SetSamples(synthetic.RenderAll()).UpdateChecksum();
    // The four extra bytes are two of the next frame's three samples, which must not be counted.
    bytes.Truncate(522 + 2 * 3 * 1500 + 4); // 1500 whole frames and part of the next
    const std::string path = m_Folder.File("truncated.ecg");
    bytes.WriteTo(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    EXPECT_EQ(holter->GetSamplesPerLead(), 1500);
    // 1500 samples / 200 per second = 7.5 s, so the end follows what the file really holds, not
    // the header.
    EXPECT_EQ(holter->GetEndTime(), time_from_string("2024-03-07 22:45:37.500"));
    const auto lead0 = synthetic.RenderLead(0);
    // The window asks for 500 samples from 1400, and the 100 before the end are returned.
    EXPECT_EQ(Channel(*holter, 1400, 500, 0), std::vector<std::int16_t>(lead0.begin() + 1400, lead0.begin() + 1500));
}

TEST_F(IshneReaderTest, KeepsAFileWithAWrongChecksumReadableAndSaysSo) {
    SIshneHeader header;
    header.leads = 2;
    CIshneBytes bytes(header);
    bytes.SetSamples(std::vector<std::int16_t>{1, 2, 3, 4}).UpdateChecksum();
    const std::uint16_t good = bytes.UInt16At(8);
    // Flipping bits with a value other than zero guarantees a checksum that differs from the right
    // one.
    bytes.SetChecksum(std::uint16_t(good ^ 0x1234));
    const std::string path = m_Folder.File("checksum.ecg");
    bytes.WriteTo(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    const auto messages = holter->GetReadingProcessInfo();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 2);
    EXPECT_EQ(messages[0].text, "Checksum failed! Holter may be corrupted");
    EXPECT_EQ(*holter->GetProperties().GetProperty<std::uint16_t>("Read Checksum"), good ^ 0x1234);
    EXPECT_EQ(*holter->GetProperties().GetProperty<std::uint16_t>("Computed Checksum"), good);
    // The samples are still read: 1, 2, 3, 4 are two frames of two leads, so the second lead is 2,
    // 4.
    EXPECT_EQ(Channel(*holter, 0, 2, 1), (std::vector<std::int16_t>{2, 4}));
}

TEST_F(IshneReaderTest, ChecksumIsTheCcittFalseCrcOfHeaderAndVariableBlock) {
    const std::string check = "123456789";
    // 0x29B1 is the known check value of this CRC for the digits 1 to 9, so the algorithm is
    // tested apart from any ISHNE file.
    EXPECT_EQ(Checksum({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0x29B1);
    SIshneHeader header;
    header.extension = SIshneExtension{"v", "s", "p", {}};
    CIshneBytes bytes(header);
    // The sum starts at offset 10 and goes on through the variable block. The magic, the checksum
    // itself and the samples are left out.
    std::vector<std::uint8_t> summed(bytes.Prefix().begin() + 10, bytes.Prefix().end());
    summed.insert(summed.end(), bytes.VariableBlock().begin(), bytes.VariableBlock().end());
    EXPECT_EQ(Checksum(summed), bytes.UInt16At(8));
}

// Code 6 is lead II and has a place of its own. The two slots with code 1 get the same name and
// are told apart by a number, code 0 becomes "Unknown1", and the slot with -9 gives no channel, so
// five slots make four channels.
TEST_F(IshneReaderTest, LabelsLeadsWithoutAPlaceOfTheirOwnByNumberAndSkipsEmptySlots) {
    SIshneHeader header;
    header.leads = 5;
    header.leadCodes = {1, 6, 1, -9, 0};
    CIshneBytes bytes(header);
    std::vector<std::int16_t> samples;
    for (int k = 0; k < 4; ++k)
        for (int slot = 0; slot < 5; ++slot)
            samples.push_back(std::int16_t(100 * slot + k));
    bytes.SetSamples(samples).UpdateChecksum();
    const std::string path = m_Folder.File("leads.ecg");
    bytes.WriteTo(path);

    const std::unique_ptr<CHolter> holter = Open(path);
    const CHolterECGPtr chunk = holter->GetECG(0, 4, false);
    ASSERT_EQ(chunk->size(), 4u);
    const char* labels[] = {"Generic Bipolar1", "II", "Generic Bipolar2", "Unknown1"};
    // The fourth channel comes from slot 4, not 3. A reader that took the channel number for the
    // slot would return 300 to 303 here instead of 400 to 403.
    const int slots[] = {0, 1, 2, 4};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(chunk->at(c)->GetLeadID().GetLabel(), labels[c]);
        EXPECT_EQ(chunk->at(c)->GetSampleRate(), 200);
        EXPECT_EQ(std::vector<std::int16_t>(chunk->at(c)->begin(), chunk->at(c)->end()),
                  (std::vector<std::int16_t>{std::int16_t(100 * slots[c]), std::int16_t(100 * slots[c] + 1),
                                             std::int16_t(100 * slots[c] + 2), std::int16_t(100 * slots[c] + 3)}))
            << "each channel gets its own slot's samples";
    }
}

// The file opens and its length is known; the clash shows when a chunk would need the same lead
// twice. Numbering, as for generic leads, does not apply to a standard one.
TEST_F(IshneReaderTest, RefusesEveryWindowOfARecordingWithTwoSlotsOfTheSameStandardLead) {
    SIshneHeader header;
    header.leads = 2;
    header.leadCodes = {6, 6};
    CIshneBytes bytes(header);
    bytes.SetSamples(std::vector<std::int16_t>(8, 1)).UpdateChecksum();
    const std::string path = m_Folder.File("twice.ecg");
    bytes.WriteTo(path);
    const std::unique_ptr<CHolter> holter = Open(path);
    EXPECT_EQ(holter->GetSamplesPerLead(), 4);
    EXPECT_THROW(holter->GetECG(0, 4, false), std::runtime_error);
}

TEST_F(IshneReaderTest, RefusesAFileThatAnotherProgramHoldsExclusively) {
    SIshneHeader header;
    header.leads = 1;
    const std::string path = m_Folder.File("held.ecg");
    CIshneBytes(header).SetSamples(std::vector<std::int16_t>(10, 1)).UpdateChecksum().WriteTo(path);
    // The lock belongs to this handle, not to the process, so it stands in the way of the reader's
    // own handle even though both are in the same program.
    const int handle = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::flock(handle, LOCK_EX), 0);
    EXPECT_NE(OpenError(path).find("because it seems to be open by another program"), std::string::npos);
    ::flock(handle, LOCK_UN);
    ::close(handle);
    // The lock has been released, so the same file now opens: it was the lock and not the contents
    // that was refused.
    EXPECT_TRUE(Open(path));
}

// Each damage must get past the acceptance test, or the error would be the general "Unsupported
// file". That is why 13 leads need all twelve slots alike and why a resolution of 0 is set in both
// used slots.
TEST_F(IshneReaderTest, RefusesHeadersThatCannotDescribeARecording) {
    struct SCase {
        const char* name;
        void (*damage)(CIshneBytes&);
        const char* error;
    };
    const SCase cases[] = {
        {"no leads", [](CIshneBytes& b) { b.SetLeads(0); }, "lead count 0"},
        {"13 leads", [](CIshneBytes& b) { AllSlotsAlike(b).SetLeads(13); }, "lead count 13"},
        {"negative leads", [](CIshneBytes& b) { b.SetLeads(-2); }, "lead count -2"},
        {"rate 0", [](CIshneBytes& b) { b.SetSamplingRate(0); }, "sampling rate 0"},
        {"resolution 0",
         [](CIshneBytes& b) {
             for (int slot = 0; slot < 2; ++slot)
                 b.SetLeadResolution(slot, 0);
         },
         "resolution 0 nV"},
        {"variable block past the end", [](CIshneBytes& b) { b.SetInt32(10, 100000); }, "reaches past the end"},
        {"negative variable block", [](CIshneBytes& b) { b.SetInt32(10, -20); }, "is negative"},
    };
    for (const SCase& c : cases) {
        SIshneHeader header;
        header.leads = 2;
        CIshneBytes bytes(header);
        bytes.SetSamples(std::vector<std::int16_t>(20, 7));
        // The checksum is not renewed after the damage. A wrong one leads to a message and not to
        // a refusal, so the error found comes from the damage itself.
        c.damage(bytes);
        const std::string path = m_Folder.File("broken.ecg");
        bytes.WriteTo(path);
        const std::string error = OpenError(path);
        // Only part of the text is compared, so the wording around it may change, but the
        // offending value has to be named.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(IshneReaderTest, RefusesAFileWithoutSamples) {
    SIshneHeader header;
    header.leads = 2;
    const std::string path = m_Folder.File("empty.ecg");
    CIshneBytes(header).UpdateChecksum().WriteTo(path);
    // With no samples after the header, the file has nothing to read, and opening fails instead of
    // giving a recording of length 0.
    EXPECT_NE(OpenError(path).find("it holds no samples"), std::string::npos) << OpenError(path);
    // A count of 0 in front of samples: the header cannot say how many there are meant to be.
    CIshneBytes(header)
        .SetSamples(std::vector<std::int16_t>(40, 9))
        .SetSamplesBlockSize(0)
        .UpdateChecksum()
        .WriteTo(path);
    EXPECT_NE(OpenError(path).find("its header gives no samples although the file holds some"), std::string::npos)
        << OpenError(path);
}

// What can be read but is suspect opens with a message; a record start no calendar has is left unknown rather
// than read wrong (as text, hour 1000 would pass as 10:00).
TEST_F(IshneReaderTest, WarnsAboutUnusualRatesAndImpossibleRecordStarts) {
    struct SCase {
        const char* name;
        int rate;
        SIshneDate date;
        SIshneTime time;
        // At most one message is expected per case, and its code is compared, not its text.
        int message; // 0: none
        // Null means that the start must be unknown. An absent date and an impossible one both end
        // there, but only the impossible one brings a message.
        const char* start;
    };
    const SCase cases[] = {
        {"usual", 200, {15, 1, 2024}, {8, 0, 0}, 0, "2024-01-15 08:00:00"},
        {"leap day", 200, {29, 2, 2024}, {23, 59, 59}, 0, "2024-02-29 23:59:59"},
        {"unknown date", 200, {kAbsent, 1, 2024}, {8, 0, 0}, 0, nullptr},
        {"rate 1", 1, {15, 1, 2024}, {8, 0, 0}, kUnusualRateMessage, "2024-01-15 08:00:00"},
        {"rate 17", 17, {15, 1, 2024}, {8, 0, 0}, kUnusualRateMessage, "2024-01-15 08:00:00"},
        {"rate 32767", 32767, {15, 1, 2024}, {8, 0, 0}, kUnusualRateMessage, "2024-01-15 08:00:00"},
        {"month 13", 200, {15, 13, 2024}, {8, 0, 0}, kInvalidStartMessage, nullptr},
        {"30 February", 200, {30, 2, 2024}, {8, 0, 0}, kInvalidStartMessage, nullptr},
        {"hour 1000", 200, {15, 1, 2024}, {1000, 0, 0}, kInvalidStartMessage, nullptr},
        {"minute 60", 200, {15, 1, 2024}, {8, 60, 0}, kInvalidStartMessage, nullptr},
    };
    for (const SCase& c : cases) {
        SIshneHeader header;
        header.leads = 1;
        header.samplingRate = c.rate;
        header.recordDate = c.date;
        header.startTime = c.time;
        const std::string path = m_Folder.File("suspect.ecg");
        CIshneBytes(header).SetSamples(std::vector<std::int16_t>(40, 3)).UpdateChecksum().WriteTo(path);
        const std::unique_ptr<CHolter> holter = Open(path);
        const auto messages = holter->GetReadingProcessInfo();
        // The text of the first message is built only when the check fails, so the empty list is
        // not asked for its front.
        if (c.message == 0) {
            EXPECT_TRUE(messages.empty()) << c.name << ": " << messages.front().text;
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].code, c.message) << c.name;
        }
        if (c.start)
            EXPECT_EQ(holter->GetStartTime(), time_from_string(c.start)) << c.name;
        else
            EXPECT_TRUE(holter->GetStartTime().is_not_a_date_time()) << c.name;
        // None of these doubts affects the samples: the 40 of the single lead are there in each
        // case.
        EXPECT_EQ(holter->GetSamplesPerLead(), 40) << c.name;
    }
}

// Another program shortens the file while the recording is open: the windows it no longer holds give an error, the
// others still read. A mapped file would end the program with a bus error here.
TEST_F(IshneReaderTest, WindowsAFileNoLongerHoldsAreAnError) {
    const CSyntheticHolter synthetic(ShortRecording(2, 10));
    CIshneBytes bytes(synthetic.IshneHeader());
    bytes.SetSamples(synthetic.RenderAll()).UpdateChecksum();
    const std::string path = m_Folder.File("shortened.ecg");
    bytes.WriteTo(path);
    const std::unique_ptr<CHolter> holter = Open(path);
    // Keeps the first 1000 of 2000 frames, each of two leads with two bytes.
    std::filesystem::resize_file(path, 522 + 2 * 2 * 1000);
    const auto lead0 = synthetic.RenderLead(0);
    EXPECT_EQ(Channel(*holter, 0, 1000, 0), std::vector<std::int16_t>(lead0.begin(), lead0.begin() + 1000));
    try {
        // The window begins inside the remaining 1000 samples and ends at 1100. It must fail as a
        // whole rather than return the 100 that are left, since the length was fixed when the
        // recording was opened.
        holter->GetECG(900, 200, false);
        ADD_FAILURE() << "a window past the new end was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to read samples 900 to 1100 of " + path), std::string::npos)
            << e.what();
    }
    std::filesystem::remove(path);
    // Samples from 1500 on were cut off before the file was removed, so this fails whether or not
    // the removed file can still be read.
    EXPECT_THROW(holter->GetECG(1500, 10, false), std::runtime_error);
}

// A pipe is neither tested nor opened: either would wait for a writer for ever.
TEST_F(IshneReaderTest, RefusesAPipe) {
    const std::string path = m_Folder.File("pipe.ecg");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(IsIshneFile(path));
    EXPECT_NE(OpenError(path).find("is not a regular file"), std::string::npos) << OpenError(path);
    try {
        // The constructor is called directly as well, since it has to refuse a pipe without the
        // help of the registry.
        CISHNEHolter holter(path);
        ADD_FAILURE() << "a pipe was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
    // Nor is a pipe beside a recording read as its side file.
    SIshneHeader header;
    header.leads = 1;
    const std::string recording = m_Folder.File("rec.ecg");
    CIshneBytes(header).SetSamples(std::vector<std::int16_t>(40, 3)).UpdateChecksum().WriteTo(recording);
    // No program writes to these pipes, so a reader that opened one would hang the test rather
    // than fail it.
    ASSERT_EQ(::mkfifo(m_Folder.File("rec.ann").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(m_Folder.File("rec.txt").c_str(), 0600), 0);
    EXPECT_EQ(Open(recording)->GetSamplesPerLead(), 40);
}

TEST_F(IshneReaderTest, AcceptsOnlyTheMagicWithEqualResolutionsOfTheUsedSlots) {
    SIshneHeader header;
    header.leads = 2;
    const std::string path = m_Folder.File("accept.ecg");
    // Writes each variant to the same path, replacing the one before, and asks only for the
    // acceptance test; nothing is opened as a recording.
    const auto canRead = [&](const CIshneBytes& bytes) {
        bytes.WriteTo(path);
        return Velt::Ishne::IsIshneFile(path);
    };
    CIshneBytes good(header);
    EXPECT_TRUE(canRead(good));
    EXPECT_FALSE(canRead(CIshneBytes(header).SetMagic("ISHNE1.1")));
    EXPECT_FALSE(canRead(CIshneBytes(header).SetLeadResolution(1, 2500)));
    EXPECT_TRUE(canRead(CIshneBytes(header).SetLeadResolution(2, 2500))) << "slot beyond the lead count";
    // 40 leads exceed the twelve slots, so the comparison stops at the twelfth; the default slots
    // beyond the two used ones differ.
    EXPECT_FALSE(canRead(CIshneBytes(header).SetLeads(40))) << "unequal resolutions within the twelve slots";
    EXPECT_TRUE(canRead(AllSlotsAlike(CIshneBytes(header)).SetLeads(40))) << "refused on opening, clearly";
    EXPECT_FALSE(canRead(CIshneBytes(header).Truncate(300)));
    EXPECT_FALSE(Velt::Ishne::IsIshneFile(m_Folder.File("missing.ecg")));
    // The path still holds the last variant written, the one cut to 300 bytes, which is shorter
    // than the 522 bytes of magic, checksum and header.
    EXPECT_EQ(OpenError(path), "Unsupported file: " + path);
}

// -32768 marks an invalid sample and is never shifted. Valid ones are limited to -32767 and 32767:
// 32700 + 100 = 32800 becomes 32767, and -32767 - 100 stays -32767, so that no valid sample turns
// into the invalid mark.
TEST_F(IshneReaderTest, BaselineOffsetSaturatesAndLeavesInvalidSamples) {
    SIshneHeader header;
    header.leads = 1;
    CIshneBytes bytes(header);
    bytes.SetSamples(std::vector<std::int16_t>{5, 32767, -32768, -32767, 32700}).UpdateChecksum();
    const std::string path = m_Folder.File("baseline.ecg");
    bytes.WriteTo(path);

    CISHNEHolter holter(path);
    holter.SetBaselineOffset(100);
    EXPECT_EQ(Channel(holter, 0, 5, 0), (std::vector<std::int16_t>{105, 32767, -32768, -32667, 32767}));
    // The new offset replaces the old one: 5 - 100 = -95, where adding up both would give 5 again.
    holter.SetBaselineOffset(-100);
    EXPECT_EQ(Channel(holter, 0, 5, 0), (std::vector<std::int16_t>{-95, 32667, -32768, -32767, 32600}));
}

TEST_F(IshneReaderTest, TakesCorrectionsFromTheParameterFileBesideTheLibrary) {
    SIshneHeader header;
    header.leads = 1;
    header.lastName = "Doe";
    CIshneBytes bytes(header);
    bytes.SetSamples(std::vector<std::int16_t>(1000, 5)).UpdateChecksum();
    const std::string path = m_Folder.File("param.ecg");
    bytes.WriteTo(path);
    m_Folder.Write("IshneReader.ini", std::string("[HOLTER-PARAMETRS]\nSAMPLE_RATE = 250\nBASELINE_ADJUST=-20\n"
                                                  "DATE_OF_RECORDING=20190430081500\n[FIXED-INPUT]\n"
                                                  "SUBJECTLASTNAME=Anonymous\n"));

    // The second argument only says where the parameter file lies: IshneReader.so becomes
    // IshneReader.ini in the same folder. The library itself is not there yet; it is copied
    // further down.
    CISHNEHolter holter(path, m_Folder.File("IshneReader.so"));
    EXPECT_EQ(holter.GetSampleRate(), 250u);
    EXPECT_EQ(holter.GetStartTime(), time_from_string("2019-04-30 08:15:00"));
    // The 1000 samples at the corrected 250 per second last 4 s; at the header's own rate the end
    // would be another.
    EXPECT_EQ(holter.GetEndTime(), time_from_string("2019-04-30 08:15:04"));
    EXPECT_EQ(Aecg::GetSubjectLastName(*holter.GetAnnotatedECG()), "Anonymous");
    const CHolterECGPtr chunk = holter.GetECG(0, 3, false);
    ASSERT_EQ(chunk->size(), 1u);
    EXPECT_EQ(chunk->at(0)->GetSampleRate(), 250) << "channels and recording agree";
    // The stored 5 with the baseline of -20 from the file gives -15.
    EXPECT_EQ(std::vector<std::int16_t>(chunk->at(0)->begin(), chunk->at(0)->end()),
              (std::vector<std::int16_t>{-15, -15, -15}));

    // The plug-in finds the file beside its own library.
    const std::string library = m_Folder.File("IshneReader.so");
    std::filesystem::copy_file(VELT_ISHNE_PLUGIN, library);
    // A kernel of its own, because the shared one has loaded the library from its original place,
    // which has no such parameter file beside it.
    PluginSystem::CKernel kernel;
    kernel.LoadPluginsFromFolder(library, nullptr, false);
    EXPECT_EQ(kernel.GetInputRegistry().Open(path)->GetSampleRate(), 250u);
}

TEST_F(IshneReaderTest, ReadsSamplesLyingBeyondTwoGibibytes) {
    // A sparse file: one lead, 1.2 billion samples (2.4 GB); only the last ten are written.
    constexpr std::int32_t kSamples = 1'200'000'000;
    SIshneHeader header;
    header.leads = 1;
    CIshneBytes bytes(header);
    bytes.SetSamplesBlockSize(kSamples).UpdateChecksum();
    const std::string path = m_Folder.File("large.ecg");
    bytes.WriteTo(path);
    // Widened before multiplying, as the product would overflow 32 signed bits.
    const std::uint64_t size = 522 + 2 * std::uint64_t(kSamples);
    std::error_code ec;
    // Growing the file this way writes no data where the file system supports holes. One that
    // refuses the size leads to a skipped test, not a failed one.
    std::filesystem::resize_file(path, size, ec);
    if (ec)
        GTEST_SKIP() << "no room for a sparse file: " << ec.message();
    {
        // Opening for reading and writing keeps the contents; for writing alone the file would be
        // emptied. The block closes the stream, so the samples are written out before the
        // recording is opened.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        // Ten samples of two bytes end the file, so they start 20 bytes before its end, at
        // 2,400,000,502.
        out.seekp(std::streamoff(size - 20));
        for (std::int16_t v = 1; v <= 10; ++v)
            out.write(reinterpret_cast<const char*>(&v), 2);
    }
    const std::unique_ptr<CHolter> holter = Open(path);
    ASSERT_EQ(holter->GetSamplesPerLead(), kSamples);
    EXPECT_EQ(Channel(*holter, kSamples - 10, 10, 0), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // These two samples lie just before the written ones, and the part never written reads as
    // zeros. An offset wrong by one sample would show here or above.
    EXPECT_EQ(Channel(*holter, kSamples - 12, 2, 0), (std::vector<std::int16_t>{0, 0}));
}

// Side files are listed because they exist beside the recording, whether or not they can be read;
// the missing .ann is not. The unusable texts do not stop the opening.
TEST_F(IshneReaderTest, ListsTheSideFilesBesideTheRecordingAsRelated) {
    SIshneHeader header;
    header.leads = 1;
    const std::string path = m_Folder.File("rec.ecg");
    CIshneBytes(header).SetSamples(std::vector<std::int16_t>(10, 1)).UpdateChecksum().WriteTo(path);
    m_Folder.Write("rec.cba", std::string("not a beat list"));
    m_Folder.Write("rec.txt", std::string("unrecognised text\n"));

    const std::unique_ptr<CHolter> holter = Open(path);
    const std::set<std::string> related = holter->GetRelatedFiles();
    EXPECT_TRUE(related.count(m_Folder.File("rec.cba")));
    EXPECT_TRUE(related.count(m_Folder.File("rec.txt")));
    EXPECT_FALSE(related.count(m_Folder.File("rec.ann")));
    const auto messages = holter->GetReadingProcessInfo();
    // Only the .txt brings a message; the .cba without the expected start is passed over without
    // one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].code, 3);
    EXPECT_EQ(messages[0].text,
              "Unable to read annotations file " + m_Folder.File("rec.txt") + ": it is none of the beat lists known");
}

} // namespace
} // namespace Velt::Ishne
