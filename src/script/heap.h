// heap.h - gmHeap, the machine's memory: object pools, the block allocator,
// the string intern table and the collector.
//
//   AllocString(text[, length])       interned string (revives an unreached one)
//   AllocPersistentString(text[, len]) interned string that is never collected
//   FindString(text, length)          existing string or null, no creation
//   AllocTable(), AllocUser(type, ptr)
//   NewObject<T>(pool, args...)       any other kind (function objects use POOL_FUNCTION)
//   Alloc(size) / Free(ptr)           variable-size parts (block allocator)
//   AllocCounted(size, countedAs)     the same, counted as a request of countedAs
//                                     bytes (FreeCounted with both sizes)
//   MemoryUsage()                     counted object sizes + block allocator bytes
//   GC()                              the collector
//   SetMaxStringLength(n), SetMaxSlabs(n)  limits; past them an allocation
//                                     throws gmRunError (run_error.h)
//
// Counted object sizes (what scripts see through the memory usage):
// string 28, table 32, function 60, user object 24.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "script/block_allocator.h"
#include "script/gc.h"
#include "script/object_pool.h"
#include "script/run_error.h"
#include "script/string_object.h"
#include "script/table_object.h"
#include "script/user_object.h"

class gmHeap {
 public:
  enum Pool { POOL_STRING, POOL_TABLE, POOL_FUNCTION, POOL_USER, POOL_COUNT };
  static constexpr uint32_t kCountedSize[POOL_COUNT] = {28, 32, 60, 24};
  // Buckets of the intern table at start; the table doubles whenever it holds
  // more than two strings per bucket, so chains stay short however many
  // strings a script keeps.
  static constexpr int kInternBuckets = 8192;

  explicit gmHeap(gmMachine* a_machine);
  ~gmHeap();
  gmHeap(const gmHeap&) = delete;
  gmHeap& operator=(const gmHeap&) = delete;

  gmStringObject* AllocString(const char* a_text, int a_length = -1);
  // The same with the text's hash already known (gmStringObject::HashText).
  gmStringObject* AllocStringHashed(const char* a_text, int a_length, uint32_t a_hash) {
    return Intern(a_text, a_length, a_hash, false);
  }
  gmStringObject* AllocPersistentString(const char* a_text, int a_length = -1);
  gmStringObject* FindString(const char* a_text, int a_length) const;
  gmTableObject* AllocTable();
  gmUserObject* AllocUser(int a_type, void* a_user);

  template <class T, class... A>
  T* NewObject(Pool a_pool, A&&... a_args) {
    gmObjectPool& pool = m_pools[a_pool];
    if (pool.CellSize() == 0) pool.SetCellSize(sizeof(T));
    T* obj = new (pool.Alloc()) T(std::forward<A>(a_args)...);
    obj->m_pool = uint8_t(a_pool);
    m_objectBytes += kCountedSize[a_pool];
    m_gc.LinkNew(obj);
    return obj;
  }

  void* Alloc(size_t a_size) { return m_blocks.Alloc(a_size); }
  void Free(void* a_ptr) { m_blocks.Free(a_ptr); }
  void Free(void* a_ptr, size_t a_size) { m_blocks.Free(a_ptr, a_size); }
  void* AllocCounted(size_t a_size, size_t a_countedAs) { return m_blocks.AllocCounted(a_size, a_countedAs); }
  void FreeCounted(void* a_ptr, size_t a_size, size_t a_countedAs) {
    m_blocks.FreeCounted(a_ptr, a_size, a_countedAs);
  }

  size_t MemoryUsage() const { return m_objectBytes + m_blocks.Bytes(); }
  size_t ObjectBytes() const { return m_objectBytes; }
  size_t BlockBytes() const { return m_blocks.Bytes(); }
  size_t LiveObjects(Pool a_pool) const { return m_pools[a_pool].Live(); }
  size_t StringCount() const { return m_stringCount; }

  // Longest string text in bytes; longer texts throw "string too long".
  void SetMaxStringLength(size_t a_length) {
    m_maxStringLength = a_length < kMaxStringLength ? a_length : kMaxStringLength;
  }
  size_t MaxStringLength() const { return m_maxStringLength; }
  void CheckStringLength(size_t a_length) const {
    if (a_length > m_maxStringLength) throw gmRunError(GM_ERROR_STRING_TOO_LONG);
  }
  // Object slabs (gmAddressRange::kSlabSize each) this heap may hold.
  void SetMaxSlabs(size_t a_slabs) { m_slabBudget.m_max = a_slabs; }
  size_t SlabsUsed() const { return m_slabBudget.m_used; }
  // System memory for variable-size parts (gmBlockAllocator::SetMaxBytes).
  void SetMaxBlockBytes(size_t a_bytes) { m_blocks.SetMaxBytes(a_bytes); }
  // A length is an int32 in a string object.
  static constexpr size_t kMaxStringLength = 0x7fffffff;

  gmGarbageCollector& GC() { return m_gc; }
  const gmGarbageCollector& GC() const { return m_gc; }
  gmMachine* GetMachine() const { return m_machine; }

  // Collector side: ends one object and recycles its cell.
  void DestroyObject(gmObject* a_obj);
  // Called by a string's Destruct.
  void RemoveString(gmStringObject* a_str);
  // Destroys every object and gives all memory back (machine reset/destruction).
  void DestroyAll();

 private:
  gmStringObject* Intern(const char* a_text, int a_length, bool a_persistent);
  gmStringObject* Intern(const char* a_text, int a_length, uint32_t a_hash, bool a_persistent);

  gmMachine* m_machine;
  gmBlockAllocator m_blocks;
  gmSlabBudget m_slabBudget;  // before the pools, which give their slabs back to it
  gmObjectPool m_pools[POOL_COUNT];
  size_t m_maxStringLength = kMaxStringLength;
  size_t m_objectBytes = 0;
  void GrowBuckets();

  gmStringObject** m_buckets;  // m_bucketCount chains, each ordered by hash, then text
  size_t m_bucketCount = kInternBuckets;
  size_t m_stringCount = 0;
  gmGarbageCollector m_gc;  // last: destroyed first, while the pools still exist
};
