// The property blob of a catalog object (MSysObjects.LvProp, "KKD\0"): a pool of property names,
// then one block for the object and one per column, each a list of typed values. Parsed so that
// writing it back gives the same bytes; chunks and blocks it does not understand are kept whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabrook {

namespace propertychunk {
constexpr uint16_t Object = 0x0000;
constexpr uint16_t Column = 0x0001;
constexpr uint16_t Names = 0x0080;
}  // namespace propertychunk

namespace propertytype {
constexpr uint8_t Boolean = 1;
}  // namespace propertytype

struct Property {
    uint8_t flags = 0;  // 1 on the engine's own properties (Required among them), else 0
    uint8_t type = 0;   // the value's data type code
    uint16_t nameIndex = 0;
    std::vector<uint8_t> value;
};

// One chunk: the name pool, a block of properties, or anything else kept as its bytes.
struct PropertyChunk {
    uint16_t type = 0;
    bool parsed = false;  // false: `raw` holds the chunk's bytes after its header
    std::vector<uint8_t> raw;
    std::vector<std::string> names;    // the pool (Names), as stored (the file's code page)
    std::string blockName;             // a block: "" for the object, else the column's name
    std::vector<Property> properties;  // a block's values
};

class PropertyBlob {
  public:
    // Parses `bytes`; throws EngineError (damage) when they are no property blob at all.
    static PropertyBlob parse(std::span<const uint8_t> bytes);
    // A blob with an empty name pool and an empty object block, as a table without properties
    // gets one.
    static PropertyBlob empty();

    std::vector<uint8_t> bytes() const;

    // The Boolean property `name` of the column block `column` (names compared case-blind);
    // nothing when the block or the property is absent.
    std::optional<bool> columnBoolean(const std::string& column, const std::string& name) const;
    // Sets it, adding the name to the pool and the block (after the others) when absent.
    void setColumnBoolean(const std::string& column, const std::string& name, bool value);

    const std::vector<PropertyChunk>& chunks() const { return chunks_; }

  private:
    PropertyChunk* pool();
    const PropertyChunk* block(const std::string& column) const;
    uint16_t nameIndex(const std::string& name);  // added to the pool when absent

    std::vector<PropertyChunk> chunks_;
};

}  // namespace tabrook
