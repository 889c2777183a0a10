#pragma once
// A vector borrowed from a pool kept for the thread and given back, emptied but with its storage, when it goes out of
// scope. The searches of a day's beats take their working buffers this way, so that after the first beats they
// allocate almost nothing; allocating and freeing them afresh for every beat also fragments the heap for the many
// small allocations around them.

#include <cstddef>
#include <utility>
#include <vector>

namespace Velt::Fiducials {

template <typename T> class CScratchVector {
public:
    CScratchVector() : m_Pool(Pool()), m_Vector(Take(m_Pool)) {}
    explicit CScratchVector(std::size_t size, const T& value = T()) : m_Pool(Pool()), m_Vector(Take(m_Pool)) {
        m_Vector.assign(size, value);
    }
    ~CScratchVector() {
        m_Vector.clear();
        m_Pool.push_back(std::move(m_Vector));
    }
    CScratchVector(const CScratchVector&) = delete;
    CScratchVector& operator=(const CScratchVector&) = delete;

    std::vector<T>& operator*() { return m_Vector; }
    std::vector<T>* operator->() { return &m_Vector; }

private:
    static std::vector<std::vector<T>>& Pool() {
        thread_local std::vector<std::vector<T>> pool;
        return pool;
    }
    static std::vector<T> Take(std::vector<std::vector<T>>& pool) {
        if (pool.empty())
            return {};
        std::vector<T> vector = std::move(pool.back());
        pool.pop_back();
        return vector;
    }

    std::vector<std::vector<T>>& m_Pool; // the thread's, found once
    std::vector<T> m_Vector;
};

} // namespace Velt::Fiducials
