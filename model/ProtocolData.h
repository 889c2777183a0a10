#pragma once
// The time structure of a clinical protocol carried by a recording: time-point windows (named spans) with the
// analysis windows inside them (each with the ECG taken for it), and protocol events (moments with their texts).

#include "model/ECG.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Velt {

class CHolterBase;

class CBaseTimeWindow {
public:
    // The times are put in order; special times fail ("CBaseTimeWindow: Invalid start time;" / "... end time;").
    CBaseTimeWindow(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                    const std::string& firstText, const std::string& secondText);
    virtual ~CBaseTimeWindow() = default;

    boost::posix_time::time_period GetPeriod() const { return {m_Start, m_End}; }
    // Clips the window to the recording's period; fails when the recording is null or the two do not intersect.
    void Normalize(const CHolterBase* recording);

    const std::string& GetFirstText() const { return m_FirstText; }
    const std::string& GetSecondText() const { return m_SecondText; }
    const boost::posix_time::ptime& GetStart() const { return m_Start; }
    const boost::posix_time::ptime& GetEnd() const { return m_End; }
    void SetFirstText(const std::string& text) { m_FirstText = text; }
    void SetSecondText(const std::string& text) { m_SecondText = text; }

private:
    std::string m_FirstText;
    boost::posix_time::ptime m_Start;
    boost::posix_time::ptime m_End;
    std::string m_SecondText;
};

class CAnalysisWindow : public CBaseTimeWindow {
public:
    CAnalysisWindow(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end, const CECG* ecg,
                    const std::string& firstText, const std::string& secondText);
    const CECG& GetECG() const { return m_ECG; }
    CECG& GetECG() { return m_ECG; }

private:
    CECG m_ECG;
};

class CTimePointWindow : public CBaseTimeWindow {
public:
    using CBaseTimeWindow::CBaseTimeWindow;
    // Appends a copy when the window contains the period; false for special times or a period outside.
    bool AddAnalysisWindow(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end, const CECG* ecg,
                           const std::string& firstText, const std::string& secondText);
    const std::vector<CAnalysisWindow>& GetAnalysisWindows() const { return m_AnalysisWindows; }
    std::vector<CAnalysisWindow>& GetAnalysisWindows() { return m_AnalysisWindows; }
    std::int32_t GetInteger() const { return m_nInteger; }
    void SetInteger(std::int32_t value) { m_nInteger = value; }

private:
    std::vector<CAnalysisWindow> m_AnalysisWindows;
    std::int32_t m_nInteger = 0;
};

struct CProtocolEvent {
    boost::posix_time::ptime m_Time;
    std::string m_FirstText;
    std::string m_SecondText;
};

class CProtocolData {
public:
    CProtocolData() = default;
    void Clear();

    CTimePointWindow* GetTimePointWindow(unsigned index);
    // Erases the time-point window at the index with its analysis windows; nothing for an index out of range.
    void RemoveTimePointWindow(unsigned index);
    CProtocolEvent* GetProtocolEvent(unsigned index);
    std::size_t GetTimePointWindowCount() const { return m_TimePointWindows.size(); }
    std::size_t GetProtocolEventCount() const { return m_ProtocolEvents.size(); }

    // Clipped to the recording when one is given; "TimePoint Windows overlapped" when asked to check and it
    // intersects an existing window. Returns the stored window.
    CTimePointWindow* AddTimePointWindow(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end,
                                         const std::string& firstText, const std::string& secondText,
                                         const CHolterBase* recording, bool checkOverlap);
    // Copied into every time-point window that contains it; without one, a new window named by a GUID is made
    // for it, clipped to the recording ("Invalid AW for current list of TP and related record" when it still does
    // not fit, and the new window is removed again).
    void AddAnalysisWindow(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end, const CECG* ecg,
                           const std::string& firstText, const std::string& secondText, const CHolterBase* recording);
    // "Invalid PE: outside for the record" for a time outside the recording's period.
    void AddProtocolEvent(const boost::posix_time::ptime& time, const std::string& firstText,
                          const std::string& secondText, const CHolterBase* recording);

private:
    std::vector<CTimePointWindow> m_TimePointWindows;
    std::vector<CProtocolEvent> m_ProtocolEvents;
};

} // namespace Velt
