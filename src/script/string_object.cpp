#include "script/string_object.h"

#include "script/machine.h"

void gmStringObject::Destruct(gmMachine* a_machine) {
  gmHeap& heap = a_machine->GetHeap();
  heap.RemoveString(this);
  heap.Free(m_string);
  m_string = nullptr;
}
