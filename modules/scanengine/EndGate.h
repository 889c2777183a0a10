#pragma once
// Lets a few days of a multiday analysis at once into the end of their analysis, where a day's whole annotation set
// is built, analysed for rhythm and taken apart: that is most of a day's memory, and days started together would
// otherwise all come to it together. The lowest day waiting goes first, so that the join, which takes the days in
// order, goes on meanwhile.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

namespace Velt::ScanEngine {

// The number of days of a run that may be at the end of their analysis at once, so that those days together hold no
// more than the joined result will. A day at its end holds its beats with their RR values and the rhythm analysis'
// working set, about sixteen times its share of the result (whose RR values are packed); a day still detecting holds
// the detector's tables, about three times its share. So p days at the end and the others detecting stay within the
// result while 16 p + 3 (threads - p) is at most the number of days: p at most (days - 3 threads) / 13. At least one
// day goes in, and never more than there are threads.
inline int EndGatePlaces(long long days, int threads) {
    const long long places = (days - 3 * static_cast<long long>(threads)) / 13;
    return static_cast<int>(std::clamp(places, 1LL, static_cast<long long>(std::max(1, threads))));
}

class CEndGate {
public:
    CEndGate(int places, const std::atomic<bool>& stop, const std::atomic<bool>& abandoned)
        : m_nPlaces(places), m_Stop(stop), m_Abandoned(abandoned) {}
    CEndGate(const CEndGate&) = delete;
    CEndGate& operator=(const CEndGate&) = delete;

    // Waits for a place; a run that stops or ends lets every day through (the flags are looked at every 50 ms).
    void Enter(int day) {
        std::unique_lock lock(m_Mutex);
        m_Waiting.insert(day);
        while (!(m_nInside < m_nPlaces && *m_Waiting.begin() == day) && !m_Stop && !m_Abandoned)
            m_Changed.wait_for(lock, std::chrono::milliseconds(50));
        m_Waiting.erase(day);
        ++m_nInside;
        m_Changed.notify_all();
    }
    void Leave() {
        {
            std::lock_guard lock(m_Mutex);
            --m_nInside;
        }
        m_Changed.notify_all();
    }
    std::size_t WaitingCount() const {
        std::lock_guard lock(m_Mutex);
        return m_Waiting.size();
    }

private:
    const int m_nPlaces;
    const std::atomic<bool>& m_Stop;
    const std::atomic<bool>& m_Abandoned;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::set<int> m_Waiting;
    int m_nInside = 0;
};

} // namespace Velt::ScanEngine
