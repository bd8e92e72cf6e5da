/*
 * Unlinks a dying string from the heap, then frees its text.
 */
#include "script/string_object.h"

#include "script/machine.h"

void gmStringObject::Destruct(gmMachine* a_machine) {
  gmHeap& heap = a_machine->GetHeap();
  heap.RemoveString(this);
  // One extra byte for the terminating zero.
  heap.Free(m_string, size_t(m_length) + 1);
  m_string = nullptr;
}
