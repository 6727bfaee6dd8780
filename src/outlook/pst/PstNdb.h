// The node database of an Outlook data file: the header, the node and block B-trees
// (searched by key, never walked whole), blocks with their trailers and encodings, the
// data trees above large node data and the subnode trees of a node. Every offset, size
// and count is checked against the file before use; what does not fit raises
// FormatError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace outlook::pst {

// The bytes of the file do not make the structure they should.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is a data file of another kind (an address book).
class NotAStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

enum class FileFormat { Ansi, Unicode, Unicode4k };

struct NodeEntry {
    std::uint32_t Nid = 0;
    std::uint64_t BidData = 0;
    std::uint64_t BidSub = 0;
    std::uint32_t NidParent = 0;
};

struct SubnodeEntry {
    std::uint64_t BidData = 0;
    std::uint64_t BidSub = 0;
};
using Subnodes = std::map<std::uint32_t, SubnodeEntry>;

class NodeDatabase {
public:
    // Opens the file and reads its header; `onRead` hears every read from the file.
    NodeDatabase(const std::filesystem::path& path, std::function<void()> onRead);

    FileFormat Format() const { return format_; }
    std::optional<NodeEntry> FindNode(std::uint32_t nid);
    // The data of a node as its blocks, in order: one block, or those under its data tree.
    std::vector<Bytes> ReadData(std::uint64_t bid);
    Subnodes ReadSubnodes(std::uint64_t bid);
    // A heap id's fields differ in the format of 4 KB pages.
    bool WideHeapIds() const { return format_ == FileFormat::Unicode4k; }

private:
    struct BlockEntry {
        std::uint64_t Bid = 0;
        std::uint64_t Ib = 0;
        std::uint16_t Cb = 0;
    };
    struct PageRef {
        std::uint64_t Bid = 0;
        std::uint64_t Ib = 0;
    };

    void ReadHeader();
    void ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size);
    const Bytes& Page(const PageRef& ref, std::uint8_t ptype);
    // Descends from the root to the leaf entry whose key is `key`; nullopt where none is.
    std::optional<std::size_t> Search(PageRef root, std::uint8_t ptype, std::uint64_t key, const Bytes*& leaf);
    std::optional<BlockEntry> FindBlock(std::uint64_t bid);
    Bytes ReadBlock(std::uint64_t bid);
    static Bytes Inflate(const Bytes& stored, std::size_t inflated);
    void Decode(Bytes& data, std::uint64_t bid) const;
    void CollectData(std::uint64_t bid, int depth, std::vector<Bytes>& out, std::uint64_t& total);
    void CollectSubnodes(std::uint64_t bid, int depth, Subnodes& out);

    std::size_t PageSize() const { return format_ == FileFormat::Unicode4k ? 4096 : 512; }
    std::size_t IdSize() const { return format_ == FileFormat::Ansi ? 4 : 8; }

    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::function<void()> onRead_;
    FileFormat format_ = FileFormat::Unicode;
    std::uint8_t crypt_ = 0;
    PageRef nbtRoot_;
    PageRef bbtRoot_;
    std::unordered_map<std::uint64_t, Bytes> pages_; // by offset; bounded, see Page
    std::uint64_t blocksRead_ = 0;
};

} // namespace outlook::pst
