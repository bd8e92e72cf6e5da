#pragma once
// Intrusive reference counting shared by every engine object that scripts
// and engine code hold together: the last reference to go destroys it.
#include <cstdint>

namespace velm {

template <class T>
class HandledObj {
public:
    int32_t m_refCount = 0;

    void AddRef() { ++m_refCount; }
    // Returns true when this release destroyed the object.
    bool Release() {
        if (--m_refCount == 0) {
            delete static_cast<T*>(this);
            return true;
        }
        return false;
    }

protected:
    HandledObj() = default;
    HandledObj(const HandledObj&) : m_refCount(0) {}
    HandledObj& operator=(const HandledObj&) { return *this; }
};

// Holds one reference to a HandledObj-derived object (or nothing).
template <class T>
class StrongHandle {
public:
    StrongHandle() = default;
    StrongHandle(T* p) { Set(p); }  // NOLINT: implicit like a raw pointer
    StrongHandle(const StrongHandle& o) { Set(o.m_ptr); }
    StrongHandle(StrongHandle&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
    ~StrongHandle() { Reset(); }

    StrongHandle& operator=(const StrongHandle& o) {
        Set(o.m_ptr);
        return *this;
    }
    StrongHandle& operator=(T* p) {
        Set(p);
        return *this;
    }
    StrongHandle& operator=(StrongHandle&& o) noexcept {
        if (this != &o) {
            Reset();
            m_ptr = o.m_ptr;
            o.m_ptr = nullptr;
        }
        return *this;
    }

    void Reset() {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old) old->Release();
    }

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    // The new target gains its reference before the old one loses its own,
    // so re-assigning the same object never destroys it.
    void Set(T* p) {
        if (p) p->AddRef();
        T* old = m_ptr;
        m_ptr = p;
        if (old) old->Release();
    }

    T* m_ptr = nullptr;
};

}  // namespace velm
