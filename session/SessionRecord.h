#pragma once
// The in-memory session: fifteen sections in fixed slots and the creator text, with the OVRA container that frames
// them in a file: "OVRA 1.3", 20 bytes of creator text, the section count, then each non-empty section as
// "OVRA_SECT@", id, payload length, payload and "OVRA_SECT!".

#include "session/SessionItems.h"
#include "session/TemplateItems.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Velt::Session {

// Called with the bytes written so far whenever they have grown to a piece worth handing on; it may take them
// (and leave the buffer empty) or leave them where they are.
using SessionPieceSink = std::function<void(std::string&)>;

template <typename Item> struct SessionSection {
    explicit SessionSection(std::int16_t sectionId) : id(sectionId) {}

    // Header, payload and trailer appended to the output, which is handed to the sink (when given) as it grows;
    // writtenSize is what WrittenSize gives (counted once by the caller: streamed items are made anew each time).
    void Write(std::string& out, std::size_t writtenSize, const SessionPieceSink& sink = {}) const;
    // The number of bytes Write appends.
    std::size_t WrittenSize() const;
    // Decodes the payload's items and appends them; reading stops at the first invalid item.
    void ReadPayload(std::string_view payload, float version);
    // Neither listed nor streamed items.
    bool Empty() const { return items.empty() && !streamed; }
    // Calls put with every item, listed ones first.
    void ForEachItem(const std::function<void(const Item&)>& put) const;

    const std::int16_t id;
    std::vector<Item> items;
    // Items written after the listed ones straight from where they live, so that a large section (a week holds
    // about a million RR values) needs no list of its own: calls put with each of them in order, the same ones
    // every time it is called. Only for writing; a section read from a file lists its items.
    std::function<void(const std::function<void(const Item&)>& put)> streamed;
    // The streamed items once more, in runs that follow each other: streamedRun(i, put) calls put with the items of
    // run i (0 to streamedRuns - 1), and all runs in order give the items of streamed. A run only reads what its
    // items are made from, so that several are made at once on a few threads when the section is counted and
    // written (a day's beats are most of the time a session takes to write); the bytes are the same.
    std::size_t streamedRuns = 0;
    std::function<void(std::size_t run, const std::function<void(const Item&)>& put)> streamedRun;

private:
    // Whether the streamed items are made in runs on several threads.
    bool RunsApart() const;
};

class SessionRecord {
public:
    SessionRecord();

    // The whole file in memory. Throws the item writers' refusals before anything leaves the record.
    std::string Encode();
    // The whole file handed to the sink in pieces as it is made (each piece about a megabyte, the sink empties it), so
    // that a large file need not be held whole. Throws the item writers' refusals before the sink sees anything.
    void EncodeInPieces(const SessionPieceSink& sink);
    // Writes the file; false, writing nothing, when the stream is not good on entry.
    bool WriteToStream(std::ostream& out);
    // Replaces the file without ever leaving a cut one: the bytes go to a temporary file beside it, which is
    // synced and renamed over the old file. False when that fails; the old file then stays as it was.
    bool WriteToFile(const std::string& path);
    // As WriteToFile, with the reason of a failure in the message of a runtime_error.
    void WriteToFileOrThrow(const std::string& path);

    // Reads a whole file held in memory. Throws runtime_error with "Invalid file", "Invalid section",
    // "Invalid file: unexpected sections" or an item's message.
    void Decode(std::string_view bytes);
    // Checks a file of the given size from its version text and its section frames alone, without reading the
    // payloads, and throws what Decode would throw for a file that cannot be a session. A damaged or foreign file is
    // thus refused before it is read into memory.
    // With mostBytes, a section whose payload is longer than mostBytes(id) is refused too ("Invalid section: ...").
    static void CheckLayout(std::istream& in, std::uint64_t size,
                            const std::function<std::uint64_t(std::int16_t)>& mostBytes = {});
    // Reads the stream from its beginning to its end; false when it is not good on entry.
    bool ReadFromStream(std::istream& in);
    // False when the file cannot be opened.
    bool ReadFromFile(const std::string& path);

    std::string m_Creator;

    SessionSection<BeatItem> m_Beats{kSectionBeats};
    SessionSection<RhythmItem> m_Rhythms{kSectionRhythms};
    SessionSection<NoiseItem> m_Noise{kSectionNoise};
    SessionSection<BeatItem> m_BeatsInNoise{kSectionBeatsInNoise};
    SessionSection<TemplateItem> m_Templates{kSectionTemplates};
    SessionSection<TimePointWindowItem> m_TimePoints{kSectionTimePoints};
    SessionSection<ProtocolEventItem> m_ProtocolEvents{kSectionProtocolEvents};
    SessionSection<LabelItem> m_RecordInfo{kSectionRecordInfo};
    SessionSection<LabelItem> m_Demographics{kSectionDemographics};
    SessionSection<BeatsFamilyItem> m_Families{kSectionFamilies};
    SessionSection<EventStripItem> m_EventStrips{kSectionEventStrips};
    SessionSection<RRItem> m_RR{kSectionRR};
    SessionSection<AlarmItem> m_Alarms{kSectionAlarms};
    SessionSection<RhythmItem> m_HREvents{kSectionHREvents};
    SessionSection<AlarmItem> m_Alarms2{kSectionAlarms2};

    int NonEmptySectionCount() const;

private:
    // The written sizes of the sections in write order (0 for an empty one). Counting runs every item's writer, so
    // it throws their refusals.
    std::vector<std::size_t> SectionSizes();
    // The whole file of the counted sections appended to out, which is handed to the sink (when given) as it grows,
    // so that a large file need not be held whole.
    void EncodeTo(std::string& out, const std::vector<std::size_t>& sizes, const SessionPieceSink& sink);
    void WriteCounted(const std::string& path, const std::vector<std::size_t>& sizes);
    template <typename F> void ForEachSectionInWriteOrder(F&& f);
    template <typename F> bool OfferToSlot(std::int16_t id, F&& f);
};

// Writes the bytes to a temporary file beside the path, syncs it, renames it over the path and syncs the folder; a
// failure (with the reason in its message) removes the temporary file and leaves the path as it was. Every save has
// a temporary file of its own (CPartialFile, locked while it is written, with a name that fits in any folder where
// the path fits), so that two programs saving the same file never write into one and each reports what happened to
// its own save.
void ReplaceFileContents(const std::string& path, const std::string& bytes);
// Removes from the path's folder the temporary files that writes left behind when their program was killed
// (RemoveStalePartialFiles): those no live write holds locked and that have not changed for a minute.
void RemoveStaleSaveFiles(const std::string& path) noexcept;

inline constexpr std::string_view kSectionMarker = "OVRA_SECT@";
inline constexpr std::string_view kSectionTrailer = "OVRA_SECT!";
inline constexpr std::size_t kCreatorLength = 20;
inline constexpr std::string_view kSaveFileSuffix = ".saving";

} // namespace Velt::Session
