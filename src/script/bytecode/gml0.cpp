/*
 * Converts a CompiledUnit to and from the "gml0" byte format: a tagged header, a string table, an
 * optional source block and one record per function, with little-endian words. In the file, name
 * and string operands are byte offsets into the string table; in memory they are indices into
 * unit.strings, so the writer maps one to the other and Loader maps them back. LoadInto reads all
 * records through the bounds-checked Reader, then has Relocate check and rewrite each function's
 * code. LoadLibrary wraps it so that a failed load leaves an empty unit.
 */
#include "script/bytecode/gml0.h"

#include <cstring>
#include <map>
#include <unordered_map>

#include "script/bytecode/opcodes.h"

namespace velm {
namespace bytecode {

namespace {

constexpr uint32_t kFlagDebug = 1;
constexpr uint32_t kFlagRoot = 1;
constexpr size_t kHeaderSize = 20;
// The "func" tag and six words: 4 + 6 * 4 = 28 bytes, ahead of the code and debug data.
constexpr size_t kRecordHeaderSize = 28;
// Local indices share 16 bits in foreach_next; no function can have more.
constexpr uint32_t kMaxLocals = 0x10000;

void Put(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 24));
}
// Overwrites bytes already in the buffer, so at + 4 must not exceed its size; the writer fills in
// header offsets this way once a block's position is known.
void PutAt(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  (*out)[at] = static_cast<uint8_t>(v);
  (*out)[at + 1] = static_cast<uint8_t>(v >> 8);
  (*out)[at + 2] = static_cast<uint8_t>(v >> 16);
  (*out)[at + 3] = static_cast<uint8_t>(v >> 24);
}

// NUL-terminated texts packed end to end, each distinct text stored once: adding "ab", "c", "ab"
// returns offsets 0, 3 and 0.
class StringTable {
 public:
  uint32_t Add(const std::string& s) {
    auto it = offsets_.find(s);
    if (it != offsets_.end()) return it->second;
    const uint32_t off = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
    offsets_.emplace(s, off);
    return off;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::map<std::string, uint32_t> offsets_;
};

// Bounds-checked little-endian reads; every read past the end fails.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Keeps pos_ <= size_, which the unsigned size_ - pos_ in the other reads relies on; a position
  // past the end would make it wrap to a huge count.
  bool Seek(size_t pos) {
    if (pos > size_) return false;
    pos_ = pos;
    return true;
  }
  bool Word(uint32_t* v) {
    if (size_ - pos_ < 4) return false;
    const uint8_t* p = data_ + pos_;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    pos_ += 4;
    return true;
  }
  bool Tag(const char* tag) {
    if (size_ - pos_ < 4 || std::memcmp(data_ + pos_, tag, 4) != 0) return false;
    pos_ += 4;
    return true;
  }
  bool Bytes(size_t n, const uint8_t** p) {
    if (size_ - pos_ < n) return false;
    *p = data_ + pos_;
    pos_ += n;
    return true;
  }
  size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// strings points into the caller's data, which must outlive the Loader. index maps each text to
// its place in unit->strings, so the two must grow together.
struct Loader {
  const uint8_t* strings = nullptr;
  uint32_t stringsSize = 0;
  CompiledUnit* unit = nullptr;
  std::unordered_map<std::string, uint32_t> index;

  // The text at a string-table offset; false when it does not lie wholly in
  // the table.
  bool Text(uint32_t offset, std::string* out) const {
    if (offset >= stringsSize) return false;
    const void* nul = std::memchr(strings + offset, 0, stringsSize - offset);
    if (nul == nullptr) return false;
    out->assign(reinterpret_cast<const char*>(strings + offset),
                static_cast<const uint8_t*>(nul) - (strings + offset));
    return true;
  }
  // Ids follow the order of first use, and equal texts at different offsets share one. The offset
  // is taken by value, so Relocate can pass the same word as input and result.
  bool Intern(uint32_t offset, uint32_t* id) {
    std::string text;
    if (!Text(offset, &text)) return false;
    auto it = index.find(text);
    if (it == index.end()) {
      it = index.emplace(text, static_cast<uint32_t>(unit->strings.size())).first;
      unit->strings.push_back(text);
    }
    *id = it->second;
    return true;
  }

  // Maps file operands to unit indices and checks every operand.
  bool Relocate(FunctionInfo* fn, uint32_t functionCount) {
    auto& code = fn->code;
    const size_t words = code.size();
    std::vector<bool> starts(words + 1, false);
    // Branches are checked after the walk, because a forward target is not yet marked in starts
    // when its branch is met.
    std::vector<size_t> branches;
    const uint32_t locals = static_cast<uint32_t>(fn->numParams) + static_cast<uint32_t>(fn->numLocals);
    for (size_t i = 0; i < words;) {
      starts[i] = true;
      const uint32_t op = code[i];
      if (!HasOperand(op)) {  // also opcodes above the set: skipped as no-ops
        ++i;
        continue;
      }
      if (i + 1 >= words) return false;
      uint32_t& operand = code[i + 1];
      switch (kOpcodes[op].operand) {
        case Operand::Name:
        case Operand::String:
          if (!Intern(operand, &operand)) return false;
          break;
        case Operand::Function:
          if (operand >= functionCount) return false;
          break;
        case Operand::Branch: branches.push_back(i + 1); break;
        case Operand::Local:
          if (operand >= locals) return false;
          break;
        case Operand::LocalPair:
          if ((operand >> 16) >= locals || (operand & 0xFFFFu) >= locals) return false;
          break;
        default: break;
      }
      i += 2;
    }
    // Code must end in an instruction that leaves or loops, so that running
    // it can never fall off the end of the buffer.
    size_t last = words;
    // The final word may be an operand that happens to equal a return opcode, so the last marked
    // start is sought instead. Empty code marks none, leaves last == words and is refused.
    for (size_t i = 0; i < words; ++i) {
      if (starts[i]) last = i;
    }
    if (last == words) return false;
    const uint32_t lastOp = code[last];
    if (lastOp != OP_RETURN_NULL && lastOp != OP_RETURN_VALUE && lastOp != OP_BRANCH) {
      return false;
    }
    for (size_t b : branches) {
      // Targets are byte offsets: 24 means word 6, which must begin an instruction. A target of 4
      // is refused when word 0 takes an operand, since word 1 is then that operand.
      const uint32_t target = code[b];
      if (target % 4 != 0 || target / 4 >= words || !starts[target / 4]) return false;
    }
    return true;
  }
};

// On failure unit and source may be left partly filled; LoadLibrary clears them. The string table
// is located before the records because debug names are resolved while those are read.
bool LoadInto(const uint8_t* data, size_t size, CompiledUnit* unit, std::string* source) {
  Reader r(data, size);
  uint32_t flags, stringsOff, sourceOff, functionsOff;
  if (!r.Tag("gml0") || !r.Word(&flags) || !r.Word(&stringsOff) || !r.Word(&sourceOff) ||
      !r.Word(&functionsOff)) {
    return false;
  }
  const bool debug = (flags & kFlagDebug) != 0;

  Loader ld;
  ld.unit = unit;
  if (!r.Seek(stringsOff) || !r.Word(&ld.stringsSize) || !r.Bytes(ld.stringsSize, &ld.strings)) {
    return false;
  }

  // Offset 0 means no source block, as the header's own tag sits there.
  if (sourceOff != 0 && source != nullptr) {
    uint32_t n, unused;
    const uint8_t* p;
    if (!r.Seek(sourceOff) || !r.Word(&n) || !r.Word(&unused) || !r.Bytes(n, &p)) return false;
    source->assign(reinterpret_cast<const char*>(p), n);
  }

  uint32_t count;
  if (!r.Seek(functionsOff) || !r.Word(&count)) return false;
  // Each record takes at least its header: refuse counts the data cannot hold
  // before allocating for them.
  if (count == 0 || count > r.remaining() / kRecordHeaderSize) return false;
  unit->functions.assign(count, FunctionInfo());
  std::vector<bool> seen(count, false);
  int rootIndex = -1;

  for (uint32_t k = 0; k < count; ++k) {
    uint32_t index, fflags, params, locals, maxStack, codeSize;
    if (!r.Tag("func") || !r.Word(&index) || !r.Word(&fflags) || !r.Word(&params) ||
        !r.Word(&locals) || !r.Word(&maxStack) || !r.Word(&codeSize)) {
      return false;
    }
    // Records may come in any order: count records with distinct indices below count fill every
    // slot exactly once.
    if (index >= count || seen[index]) return false;
    // Each count is bounded by itself first so that the 32-bit sum cannot wrap, as 0xFFFFFFFF + 1
    // would to 0.
    if (params > kMaxLocals || locals > kMaxLocals || params + locals > kMaxLocals) return false;
    if (maxStack > 0x7FFFFFFFu || codeSize % 4 != 0 || codeSize > r.remaining()) return false;
    seen[index] = true;
    FunctionInfo& fn = unit->functions[index];
    fn.id = index;
    fn.root = (fflags & kFlagRoot) != 0;
    if (fn.root) rootIndex = static_cast<int>(index);
    fn.numParams = static_cast<int>(params);
    fn.numLocals = static_cast<int>(locals);
    fn.maxStack = static_cast<int>(maxStack);
    fn.code.resize(codeSize / 4);
    for (uint32_t& w : fn.code) {
      if (!r.Word(&w)) return false;
    }
    if (debug) {
      uint32_t nameOff, lineCount;
      if (!r.Word(&nameOff) || !ld.Text(nameOff, &fn.debugName) || !r.Word(&lineCount)) {
        return false;
      }
      // A line entry takes eight bytes and a name offset, below, four; dividing what remains
      // bounds the resize without a product that could overflow.
      if (lineCount > r.remaining() / 8) return false;
      fn.lines.resize(lineCount);
      for (LineEntry& e : fn.lines) {
        uint32_t line;
        if (!r.Word(&e.offset) || !r.Word(&line)) return false;
        e.line = static_cast<int>(line);
      }
      if (params + locals > r.remaining() / 4) return false;
      fn.localNames.resize(params + locals);
      for (std::string& name : fn.localNames) {
        uint32_t off;
        if (!r.Word(&off) || !ld.Text(off, &name)) return false;
      }
    }
  }
  if (rootIndex < 0) return false;
  // Only the last root read counts.
  for (FunctionInfo& fn : unit->functions) fn.root = static_cast<int>(fn.id) == rootIndex;
  // Texts are interned in function index order, whatever the record order. Debug names do not
  // enter unit->strings, since they are read with Text rather than Intern.
  for (FunctionInfo& fn : unit->functions) {
    if (!ld.Relocate(&fn, count)) return false;
  }
  unit->debug = debug;
  return true;
}

}  // namespace

// Fails on a truncated operand or an index outside the unit's tables. The records are built aside,
// so out is still untouched at that point.
bool WriteLibrary(const CompiledUnit& unit, bool debug, const std::string& source,
                  std::vector<uint8_t>* out) {
  StringTable table;
  std::vector<uint32_t> offsetOf(unit.strings.size());
  for (size_t i = 0; i < unit.strings.size(); ++i) offsetOf[i] = table.Add(unit.strings[i]);

  // Function records first (they add debug strings to the table).
  std::vector<uint8_t> records;
  Put(&records, static_cast<uint32_t>(unit.functions.size()));
  for (size_t index = 0; index < unit.functions.size(); ++index) {
    const FunctionInfo& fn = unit.functions[index];
    records.insert(records.end(), {'f', 'u', 'n', 'c'});
    Put(&records, static_cast<uint32_t>(index));
    Put(&records, fn.root ? kFlagRoot : 0u);
    Put(&records, static_cast<uint32_t>(fn.numParams));
    Put(&records, static_cast<uint32_t>(fn.numLocals));
    Put(&records, static_cast<uint32_t>(fn.maxStack));
    Put(&records, fn.codeBytes());
    for (size_t i = 0; i < fn.code.size(); ++i) {
      const uint32_t op = fn.code[i];
      Put(&records, op);
      if (!HasOperand(op)) continue;
      if (i + 1 >= fn.code.size()) return false;
      uint32_t operand = fn.code[++i];
      switch (kOpcodes[op].operand) {
        case Operand::Name:
        case Operand::String:
          if (operand >= offsetOf.size()) return false;
          operand = offsetOf[operand];
          break;
        case Operand::Function:
          if (operand >= unit.functions.size()) return false;
          break;
        // Branch targets are copied as they are: remapping swaps one word for one word, so code
        // offsets do not move.
        default: break;
      }
      Put(&records, operand);
    }
    if (debug) {
      Put(&records, table.Add(fn.debugName));
      Put(&records, static_cast<uint32_t>(fn.lines.size()));
      for (const LineEntry& e : fn.lines) {
        Put(&records, e.offset);
        Put(&records, static_cast<uint32_t>(e.line));
      }
      const size_t names = static_cast<size_t>(fn.numParams) + static_cast<size_t>(fn.numLocals);
      for (size_t i = 0; i < names; ++i) {
        // Missing names are written as empty texts, because the loader reads exactly params +
        // locals of them.
        Put(&records, table.Add(i < fn.localNames.size() ? fn.localNames[i] : std::string()));
      }
    }
  }

  out->clear();
  out->insert(out->end(), {'g', 'm', 'l', '0'});
  Put(out, debug ? kFlagDebug : 0u);
  Put(out, 0);  // string table offset
  Put(out, 0);  // source block offset
  Put(out, 0);  // function table offset
  // The header ends at byte 20, so the table's size word goes there and its texts start at 24.
  // With 10 bytes of texts the next block starts at 34: blocks are not aligned, which is why
  // Reader assembles words from single bytes.
  PutAt(out, 8, static_cast<uint32_t>(out->size()));
  Put(out, static_cast<uint32_t>(table.bytes().size()));
  out->insert(out->end(), table.bytes().begin(), table.bytes().end());
  if (debug && !source.empty()) {
    PutAt(out, 12, static_cast<uint32_t>(out->size()));
    Put(out, static_cast<uint32_t>(source.size()));
    Put(out, 0);
    out->insert(out->end(), source.begin(), source.end());
  }
  PutAt(out, 16, static_cast<uint32_t>(out->size()));
  out->insert(out->end(), records.begin(), records.end());
  return true;
}

// source may be null, unit may not. The second clearing drops whatever LoadInto stored before it
// failed, so a caller gets a complete unit or an empty one.
bool LoadLibrary(const uint8_t* data, size_t size, CompiledUnit* unit, std::string* source) {
  unit->strings.clear();
  unit->functions.clear();
  unit->debug = false;
  if (source != nullptr) source->clear();
  if (data == nullptr || !LoadInto(data, size, unit, source)) {
    unit->strings.clear();
    unit->functions.clear();
    unit->debug = false;
    if (source != nullptr) source->clear();
    return false;
  }
  return true;
}

}  // namespace bytecode
}  // namespace velm
