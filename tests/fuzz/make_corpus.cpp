// Writes the seed corpora of the harnesses from worked protocol examples:
//   fuzz_make_corpus DIR   (DIR/<harness>/<seed>)
// Seeds of the harnesses that split their input with FuzzedDataProvider are laid out for it:
// byte blocks from the front, the numbers that steer the harness from the back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/cipher.h"
#include "link/log.h"
#include "link/packet_io.h"
#include "protocol/codec.h"

using namespace lumetra;
using Bytes = std::vector<uint8_t>;

namespace {

// Directory given on the command line; main sets it before any seed function runs, since Write
// builds each path from it.
std::filesystem::path gRoot;

// Stores one seed as root/harness/name and creates the directory on first use. Names must be
// unique within a harness: opening the stream truncates an existing file, so a repeated name would
// replace the earlier seed.
void Write(const std::string& harness, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path dir = gRoot / harness;
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement.
  // Binary mode keeps 0x0A bytes from being translated on platforms that do so.
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A FuzzedDataProvider input: ConsumeBytes from the front, numbers from the back.
class Layout {
 public:
  void BytesBlock(const Bytes& b) { front_.insert(front_.end(), b.begin(), b.end()); }
  void Text(const std::string& s) { front_.insert(front_.end(), s.begin(), s.end()); }
  // A number of range `range` (max - min) with offset `x` from the minimum, as the provider
  // reads it: as many bytes as the range needs, the first one read the most significant.
  void Number(uint64_t range, uint64_t x) {
    // Number(2999, 1999) shows the encoding: 2999 is 0x0BB7, so two bytes are stored, 0x07 then
    // 0xCF. A harness asking for 1 to 3000 gets 1 + 1999 = 2000. Keep x within the range, because
    // the provider takes the value modulo range + 1: 65 with range 64 would read as 0.
    int bytes = 0;
    // Counts bytes from the range and not from x, since the provider consumes the same number for
    // a small value. One byte too many or too few would shift every later number.
    for (uint64_t r = range; r > 0; r >>= 8) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) back_.push_back(static_cast<uint8_t>(x >> (8 * i)));
  }
  Bytes Done() const {
    Bytes out = front_;
    // The provider takes numbers from the last byte towards the front, so reversing back_ puts the
    // first number at the very end. Bytes and numbers are kept apart until here, so only the order
    // within each kind matters to callers.
    out.insert(out.end(), back_.rbegin(), back_.rend());
    return out;
  }

 private:
  Bytes front_;
  Bytes back_;  // in reading order
};

// Encodes one item: a 6-byte header with identifier, length and header checksum, then the value
// and its own checksum byte. The seeds below count on this layout when they cut or damage an item.
Bytes Item(int id, const Bytes& value) {
  CommandSet c;
  c.commandId = id;
  c.value = value;
  c.valueLength = static_cast<int32_t>(value.size());
  CommandStream s;
  EncodeCommandSet(c, s);
  return s.data;
}

// The plaintext a device sends: envelope with its address and port bytes, the item, zero
// padding to whole cipher blocks.
Bytes Envelope(bool tcp, const Bytes& item) {
  // These 14 bytes come before the item, so its header starts at offset 14 and its value at 20.
  // The last two are the port, 0x2329 (9001) for TCP and 0x232A (9002) for UDP.
  Bytes b = {'I', 'P', 'T', 'V', '_', 'C',  'M',
             'D', 192, 168, 1,   20,  0x23, static_cast<uint8_t>(tcp ? 0x29 : 0x2A)};
  b.insert(b.end(), item.begin(), item.end());
  // Rounds up to a multiple of 16 and adds nothing when the size already is one. Group identifier
  // example: 14 + 6 + 3 + 1 = 24 bytes, padded to 32.
  b.resize((b.size() + 15) / 16 * 16, 0);
  return b;
}

// The ciphertext of whole plaintext blocks, as devices send them (no padding block).
Bytes Encipher(const Bytes& plain) {
  Bytes cipher;
  AesEncrypt(plain, cipher);
  // Cuts off the padding that AesEncrypt appends. The input must already be whole blocks, or the
  // cut would take away part of the last real one.
  cipher.resize(plain.size());
  return cipher;
}

// Builds a 52-byte query reply value: a 32-byte name field, then 20 bytes of fixed data. The
// argument last goes into both the IP address and the hardware address, so a different number
// gives a different device.
Bytes QueryReplyValue(const char* name, uint8_t kind, uint8_t last) {
  Bytes v(52, 0);
  // Copies at most 32 bytes and leaves the rest zero, so a name of full length has no terminator.
  for (size_t i = 0; name[i] != 0 && i < 32; ++i) v[i] = static_cast<uint8_t>(name[i]);
  const Bytes tail = {192, 168, 1,    last, 0x23, 0x29, 0x00, 0x07, kind, 1,
                      2,   3,   0x02, 0xA0, 0xB0, 0x00, 0x00, last, 3,    0};
  std::copy(tail.begin(), tail.end(), v.begin() + 32);
  return v;
}

// Makes a status byte of 0, four more bytes, the block count at index 5, and then that many blocks
// of 128 bytes. A count of 3 gives 6 + 3 * 128 = 390 bytes.
Bytes BlockList(int count) {
  Bytes v = {0, 0x10, 0x20, 0x30, 0x40, static_cast<uint8_t>(count)};
  for (int k = 0; k < count; ++k) {
    // Each block starts 31 higher than the one before, so block 2 runs from 62 to 189 and a block
    // read from the wrong offset shows different bytes.
    for (size_t i = 0; i < 128; ++i) v.push_back(static_cast<uint8_t>(k * 31 + i));
  }
  return v;
}

// One reply: the name becomes part of the seed's file name, id is the command identifier and value
// is the bare value without header or checksum.
struct Example {
  std::string name;
  int id;
  Bytes value;
};

// The values shared by three harnesses. AssemblySeeds picks entries 0 and 4 by index, so new
// examples belong at the end. Multi-byte numbers are big-endian: the baud rate bytes 00 01 C2 00
// are 115200, after a leading status byte.
std::vector<Example> Examples() {
  std::vector<Example> e = {
      {"query_reply", 255, QueryReplyValue("Tx-Lobby", 1, 20)},
      {"query_reply_rx", 255, QueryReplyValue("Bühne links", 0, 21)},
      {"group_id", 83, {0x00, 0x00, 0x07}},
      {"name", 32, Bytes(32, 'N')},
      {"ip_setup", 26, {0, 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1}},
      {"baudrate", 24, {0, 0x00, 0x01, 0xC2, 0x00}},
      {"block_list", 260, BlockList(3)},
      {"blob", 501, {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}},
      {"empty_value", 6, {}},
  };
  return e;
}

// Number calls follow the harness's reads: the stale limit once, then length and idle time for
// each piece. The input is plaintext, because this harness starts after deciphering.
void AssemblySeeds() {
  for (const Example& ex : Examples()) {
    for (bool tcp : {false, true}) {
      const Bytes packet = Envelope(tcp, Item(ex.id, ex.value));
      Layout l;
      l.Number(2999, 1999);  // stale limit 2000
      l.BytesBlock(packet);
      // The stated length equals the bytes supplied, so the piece takes the whole packet and the
      // harness loop ends with no input left.
      l.Number(kReceiveBufferSize, packet.size());
      l.Number(3000, 0);
      Write("reply_assembly", ex.name + (tcp ? "_tcp" : "_udp"), l.Done());
    }
  }
  // One item in three pieces: inside the header, inside the value.
  const Bytes packet = Envelope(false, Item(255, Examples()[0].value));
  // The same three pieces are written twice. An idle time of 2500 ms is over the limit of 2000 and
  // reaches the stale path, while 0 stays within it.
  for (int idle : {0, 2500}) {
    Layout l;
    l.Number(2999, 1999);
    size_t from = 0;
    // Offset 18 falls after four of the six header bytes, and 40 after 20 of the 52 value bytes.
    // The packet is 14 + 6 + 52 + 1 = 73 bytes, padded to 80, so the pieces are 18, 22 and 40
    // bytes.
    for (size_t cut : {size_t{18}, size_t{40}, packet.size()}) {
      l.BytesBlock(
          Bytes(packet.begin() + static_cast<long>(from), packet.begin() + static_cast<long>(cut)));
      l.Number(kReceiveBufferSize, cut - from);
      l.Number(3000, static_cast<uint64_t>(idle));
      from = cut;
    }
    Write("reply_assembly", idle ? "split_stale" : "split", l.Done());
  }
  // Two items in one packet, and the failing forms.
  Bytes two = Envelope(true, Item(32, {0x41}));
  const Bytes second = Item(26, Examples()[4].value);
  // The second item follows the first one's zero padding with just the two port bytes before it,
  // not a full envelope.
  two.insert(two.end(), {0x23, 0x29});
  two.insert(two.end(), second.begin(), second.end());
  Bytes badHeader = Item(32, {0x41});
  // Index 5 is the header checksum, the last byte of the header.
  badHeader[5] = static_cast<uint8_t>(badHeader[5] + 1);
  Bytes badValue = Item(32, {0x41, 0x42});
  // The last byte of an encoded item is its value checksum. It is changed before Envelope runs,
  // since afterwards the last byte may be padding.
  badValue.back() = static_cast<uint8_t>(badValue.back() + 1);
  // Written by hand because the encoder counts the checksum byte in the length, so even an empty
  // value states 1. Here identifier 0x0020 comes with length 0.
  const Bytes zeroLength = {0x74, 0x00, 0x20, 0x00, 0x00, 0x20};
  const std::vector<std::pair<std::string, Bytes>> more = {
      {"two_items", two},
      {"bad_header_checksum", Envelope(false, badHeader)},
      {"bad_value_checksum", Envelope(false, badValue)},
      {"zero_length", Envelope(false, zeroLength)}};
  for (const auto& [name, p] : more) {
    Layout l;
    l.Number(2999, 1999);
    l.BytesBlock(p);
    l.Number(kReceiveBufferSize, p.size());
    l.Number(3000, 0);
    Write("reply_assembly", name, l.Done());
  }
}

// Writes four seeds per example, for both transports and both forms of input. With encipherFirst
// the seed holds plaintext and the harness enciphers it; otherwise it holds ciphertext.
void ReceiveSeeds() {
  for (const Example& ex : Examples()) {
    for (bool tcp : {false, true}) {
      const Bytes plain = Envelope(tcp, Item(ex.id, ex.value));
      for (bool encipherFirst : {false, true}) {
        const Bytes packet = encipherFirst ? plain : Encipher(plain);
        Layout l;
        l.Number(255, (tcp ? 1u : 0u) | (encipherFirst ? 2u : 0u));
        // The expected identifier matches the item's own, so CheckReply is not turned aside by a
        // different identifier.
        l.Number(0xFFFF, static_cast<uint64_t>(ex.id));
        l.BytesBlock(packet);
        l.Number(kReceiveBufferSize, packet.size());
        Write("receive_path",
              ex.name + (tcp ? "_tcp" : "_udp") + (encipherFirst ? "_plain" : "_cipher"), l.Done());
      }
    }
  }
  // A partial trailing block, dropped by the decipher step.
  Bytes cipher = Encipher(Envelope(false, Item(83, {0, 0, 7})));
  // The item fills 32 bytes of ciphertext, so these five make 37. Deciphering keeps 32 and zeroes
  // the rest.
  cipher.insert(cipher.end(), {1, 2, 3, 4, 5});
  Layout l;
  l.Number(255, 0);
  l.Number(0xFFFF, 83);
  l.BytesBlock(cipher);
  l.Number(kReceiveBufferSize, cipher.size());
  Write("receive_path", "partial_block", l.Done());
}

// Each reply takes three numbers in the harness's order: the flag for a differing length, the
// stated length and the byte count. The first device comes again as the fourth reply, so the
// registry also meets a device it already holds.
void QuerySeeds() {
  const Bytes a = QueryReplyValue("Tx-Lobby", 1, 20);
  const Bytes b = QueryReplyValue("Rx-Wall", 0, 30);
  const Bytes c = QueryReplyValue("Rx-Desk \xF0\x9F\x93\xBA", 0, 31);
  Layout l;
  for (const Bytes* v : {&a, &b, &c, &a}) {
    l.Number(255, 0);  // stated length = value length
    // Read and then ignored while the flag is 0, but its four bytes must be present or the next
    // number would be read from the wrong place.
    l.Number(0xFFFFFFFF, 0);
    l.Number(64, v->size());
    l.BytesBlock(*v);
  }
  Write("query_reply", "three_devices", l.Done());
  Layout shortOne;
  shortOne.Number(255, 1);
  // The offset counts from the lowest int32_t, so 0x80000000 stands for zero and adding 52 yields
  // 52.
  shortOne.Number(0xFFFFFFFF, 0x80000000u + 52);  // states 52, carries 50
  shortOne.Number(64, 50);
  shortOne.BytesBlock(Bytes(a.begin(), a.begin() + 50));
  Write("query_reply", "short_value", shortOne.Done());
}

// This harness takes its whole input as the value, so the seeds are raw bytes without a Layout.
void UnicastSeeds() {
  for (const Example& ex : Examples()) Write("unicast_replies", ex.name, ex.value);
  // Five blocks are one plus the four extras that the harness allows at most.
  Write("unicast_replies", "block_list_max", BlockList(5));
  // A count of zero reaches the refusal path, since an accepted list must have a nonzero count.
  Write("unicast_replies", "block_list_none", BlockList(0));
  Write("unicast_replies", "versions", Bytes(64, '1'));
}

// Each seed is a mode name, a backslash and a newline, followed by the file text.
void ModeSeeds() {
  const std::string file =
      "<ROOT ID=\"12345\"><MODE NAME=\"Studio A\"><TX><NODE id=\"1\" name=\"Camera &amp; Desk\" "
      "chanel=\"3\" mac=\"02A0B0000001\"/><NODE id=\"2\" name=\"B\xC3\xBChne\" chanel=\"4\" "
      "mac=\"02A0B0000002\"/></TX><RX><NODE id=\"7\" name=\"Wall &lt;left>\" chanel=\"3\" "
      "mac=\"02A0B0000101\"/></RX></MODE><MODE NAME=\"Empty\"><TX/><RX/></MODE></ROOT>";
  // The utf16 entry gives its length explicitly because its text holds zero bytes, where a string
  // built from a plain literal would end. In name_bytes, nameHex 43616D01 is "Cam" and the byte
  // 01, while the name attribute shows a replacement character in its place.
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"two_modes", "Studio A\\\n" + file},
      {"empty_mode", "Empty\\\n" + file},
      {"prefixed",
       "m\\\n<?xml version=\"1.0\"?><!-- kept --><x:ROOT><x:MODE NAME=\"m\"><x:TX>"
       "<x:NODE id=\"1\" mac=\"a\"/></x:TX><RX><NODE id=\"2\"/></RX></x:MODE>"
       "</x:ROOT>"},
      {"utf16", std::string("a\\\n\xFF\xFE<\0R\0/\0>\0", 14)},
      {"name_bytes",
       "m\\\n<ROOT ID=\"12345\"><MODE NAME=\"m\"><TX><NODE id=\"1\" name=\"Cam\xEF\xBF\xBD\" "
       "chanel=\"3\" mac=\"02A0B0000001\" nameHex=\"43616D01\"/></TX><RX/></MODE></ROOT>"},
  };
  for (const auto& [name, text] : seeds) Write("mode_file", name, Bytes(text.begin(), text.end()));
}

// Site files as plain text, together covering hardware addresses with colons, with hyphens and
// without separators.
void SiteSeeds() {
  // In odd_values, nameHex carries the exact name bytes: 72E280AE6C is "r", the right-to-left
  // override U+202E and "l". Its deviceId of 255 is the highest the harness accepts.
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"export",
       R"({"schema":1,"devices":[{"mac":"02:11:AA:BB:CC:01","kind":"tx","name":"Lobby Tx 1",)"
       R"("groupId":3,"deviceId":1,"address":{"ip":"10.0.0.5","netmask":"255.255.255.0",)"
       R"("gateway":"10.0.0.1","dhcp":false},"setup":{"deviceName":"Lobby Tx 1","dhcpEnable":0,)"
       R"("ipSetup":{"ip":"10.0.0.5","mask":"255.255.255.0","gateway":"10.0.0.1"},"groupId":3,)"
       R"("baudrate":115200,"fHdKBitrate":8000,"hdKBitrate":4000,"sdKBitrate":2000,)"
       R"("outputPath":0,"downscaleFullHd":0,"downscaleHd":1,"macAddress":"0211AABBCC01",)"
       R"("txFirmwareVersion":"1.0","encoderFirmwareVersion":"2.0","streamingMode":0}},)"
       R"({"mac":"02:11:AA:BB:CC:02","kind":"rx","name":"Wall","groupId":3,"deviceId":2,)"
       R"("address":null,"setup":{"dhcpEnable":1,"groupId":3,"baudrate":9600,"screenMode":1,)"
       R"("osdMode":2,"txIp":"10.0.0.5","streamingMode":1}}]})"},
      {"odd_values", R"({"schema":2,"devices":[{"mac":"02:11:AA:BB:CC:03","kind":"tx",)"
                     R"("name":"�� odd�","nameHex":"FFFE206F646401","groupId":65535,)"
                     R"("deviceId":255,"address":null,"setup":{"baudrate":230400,"downscaleHd":0,)"
                     R"("outputPath":200}},{"mac":"02-11-aa-bb-cc-04","kind":"rx","name":"r‮l",)"
                     R"("nameHex":"72E280AE6C","groupId":0,"deviceId":0,"setup":{"baudrate":0,)"
                     R"("screenMode":7,"osdMode":255}}]})"},
      {"older_names", R"({"schema":1,"devices":[{"mac":"0211AABBCC05","kind":"rx","name":)"
                      R"("������������",)"
                      R"("groupId":1,"deviceId":1}]})"},
  };
  for (const auto& [name, text] : seeds) Write("site_file", name, Bytes(text.begin(), text.end()));
}

}  // namespace

// Takes exactly one argument, the output directory, and returns 2 after a usage message otherwise.
// Existing seeds of the same name are overwritten, so it can be run again on the same directory.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});
  gRoot = argv[1];
  AssemblySeeds();
  ReceiveSeeds();
  QuerySeeds();
  UnicastSeeds();
  ModeSeeds();
  SiteSeeds();
  return 0;
}
