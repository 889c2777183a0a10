#pragma once
// Base of the drawing objects a device context selects: pens, brushes, fonts, bitmaps and regions. An object is
// "created" once one of its Create functions succeeded; DeleteObject makes it empty again. Objects are not copyable,
// like the handles they stand for; a device context keeps its own copy of the drawing attributes of what it has
// selected, so deleting a selected pen or brush cannot leave it drawing with freed state.

namespace Velt::Platform {

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Non-null while the object is created; the value only identifies the object.
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }
    bool DeleteObject() {
        const bool was = m_bCreated;
        m_bCreated = false;
        OnDelete();
        return was;
    }

protected:
    virtual void OnDelete() {}
    bool m_bCreated = false;
};

} // namespace Velt::Platform
