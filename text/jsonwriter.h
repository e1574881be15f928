// A small JSON writer that appends to a string as it goes, so that a document of
// any length can be written out piece by piece. It places the commas and colons;
// the caller opens and closes what it writes, in order.
#ifndef TEXT_JSONWRITER_H
#define TEXT_JSONWRITER_H

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
 public:
  explicit JsonWriter(std::string& text) : out(text) {}
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value in an object.
  void Key(const char* key);
  // `utf8` must be valid UTF-8; every character JSON cannot hold as it is comes
  // out escaped.
  void String(const std::string& utf8);
  // One value the caller wrote whole as JSON, an array of plain strings, say:
  // written as it stands.
  void Raw(const std::string& json);
  void Number(int64_t value);
  void Bool(bool value);
  void Null();

 private:
  void Value();
  void Open(char bracket);
  void Close(char bracket);

  std::string& out;
  // For each open object or array: whether a value has been written in it.
  std::vector<bool> filled;
  bool afterkey = false;
};

// `utf8` as a JSON string, quotes included.
std::string JsonString(const std::string& utf8);

#endif
