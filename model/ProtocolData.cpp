#include "model/ProtocolData.h"

#include "model/HolterBase.h"

#include "vcore/VeltGuid.h"

#include <stdexcept>

namespace Velt {

using boost::posix_time::ptime;
using boost::posix_time::time_period;

CBaseTimeWindow::CBaseTimeWindow(const ptime& start, const ptime& end, const std::string& firstText,
                                 const std::string& secondText)
    : m_FirstText(firstText), m_Start(start), m_End(end), m_SecondText(secondText) {
    if (!m_Start.is_special() && !m_End.is_special() && m_Start >= m_End)
        std::swap(m_Start, m_End);
    if (m_Start.is_special())
        throw std::runtime_error("CBaseTimeWindow: Invalid start time;");
    if (m_End.is_special())
        throw std::runtime_error("CBaseTimeWindow: Invalid end time;");
}

void CBaseTimeWindow::Normalize(const CHolterBase* recording) {
    if (!recording)
        throw std::runtime_error("CBaseTimeWindow::Normalize invalid holter");
    const time_period record = recording->GetPeriod();
    if (record.is_null() || !GetPeriod().intersects(record))
        throw std::runtime_error("CBaseTimeWindow::Normalize invalid normalization");
    m_Start = std::max(m_Start, record.begin());
    m_End = std::min(m_End, record.end());
}

CAnalysisWindow::CAnalysisWindow(const ptime& start, const ptime& end, const CECG* ecg, const std::string& firstText,
                                 const std::string& secondText)
    : CBaseTimeWindow(start, end, firstText, secondText) {
    if (ecg)
        m_ECG = *ecg;
}

bool CTimePointWindow::AddAnalysisWindow(const ptime& start, const ptime& end, const CECG* ecg,
                                         const std::string& firstText, const std::string& secondText) {
    if (start.is_special() || end.is_special())
        return false;
    const time_period period(std::min(start, end), std::max(start, end));
    if (!GetPeriod().contains(period) && !(period.is_null() && GetPeriod().contains(period.begin())))
        return false;
    m_AnalysisWindows.emplace_back(start, end, ecg, firstText, secondText);
    return true;
}

void CProtocolData::Clear() {
    m_TimePointWindows.clear();
    m_ProtocolEvents.clear();
}

CTimePointWindow* CProtocolData::GetTimePointWindow(unsigned index) {
    return index < m_TimePointWindows.size() ? &m_TimePointWindows[index] : nullptr;
}

void CProtocolData::RemoveTimePointWindow(unsigned index) {
    if (index < m_TimePointWindows.size())
        m_TimePointWindows.erase(m_TimePointWindows.begin() + index);
}

CProtocolEvent* CProtocolData::GetProtocolEvent(unsigned index) {
    return index < m_ProtocolEvents.size() ? &m_ProtocolEvents[index] : nullptr;
}

CTimePointWindow* CProtocolData::AddTimePointWindow(const ptime& start, const ptime& end, const std::string& firstText,
                                                    const std::string& secondText, const CHolterBase* recording,
                                                    bool checkOverlap) {
    CTimePointWindow window(start, end, firstText, secondText);
    if (recording)
        window.Normalize(recording);
    if (checkOverlap)
        for (const CTimePointWindow& existing : m_TimePointWindows)
            if (window.GetPeriod().intersects(existing.GetPeriod()))
                throw std::runtime_error("TimePoint Windows overlapped");
    m_TimePointWindows.push_back(std::move(window));
    return &m_TimePointWindows.back();
}

void CProtocolData::AddAnalysisWindow(const ptime& start, const ptime& end, const CECG* ecg,
                                      const std::string& firstText, const std::string& secondText,
                                      const CHolterBase* recording) {
    bool taken = false;
    for (CTimePointWindow& window : m_TimePointWindows)
        taken = window.AddAnalysisWindow(start, end, ecg, firstText, secondText) || taken;
    if (taken)
        return;
    Core::CVeltGuid guid;
    CTimePointWindow* window = AddTimePointWindow(start, end, guid.ToString(false), secondText, recording, false);
    if (!window->AddAnalysisWindow(start, end, ecg, firstText, secondText)) {
        m_TimePointWindows.pop_back();
        throw std::runtime_error("Invalid AW for current list of TP and related record");
    }
}

void CProtocolData::AddProtocolEvent(const ptime& time, const std::string& firstText, const std::string& secondText,
                                     const CHolterBase* recording) {
    if (recording) {
        const time_period record = recording->GetPeriod();
        if (time.is_special() || record.is_null() || time < record.begin() || time > record.last())
            throw std::runtime_error("Invalid PE: outside for the record");
    }
    m_ProtocolEvents.push_back({time, firstText, secondText});
}

} // namespace Velt
