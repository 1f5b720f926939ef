#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::platform {

// One name of a URL's query with its value ("a=1" has one, "a" has none), percent-decoded.
struct QueryItem {
  std::string name;
  std::optional<std::string> value;

  bool operator==(const QueryItem&) const = default;
};

// An absolute URL or a relative reference, held as its text. Only valid text makes one: every
// character must be allowed where it stands (a space, a quote, "<", "|", a non-ASCII byte or a "%"
// without two hex digits makes the text invalid), a scheme must be well formed, "[" and "]" only
// enclose an IPv6 host, and a port is a number up to 65535.
class Url {
 public:
  // None when the text is not a valid URL.
  static std::optional<Url> parse(std::string_view text);

  // The text the URL was made from.
  const std::string& absoluteString() const { return text_; }
  // As written ("https"); none for a relative reference.
  const std::optional<std::string>& scheme() const { return scheme_; }
  // The text after the scheme's ":" ("//host/path?q" for "app://host/path?q"); the whole text
  // of a relative reference.
  std::string resourceSpecifier() const;
  // Percent-decoded, without the brackets of an IPv6 literal; none when there is no authority
  // or its host is empty.
  std::optional<std::string> host() const;
  std::optional<int> port() const { return port_; }
  // Percent-decoded ("/a b" for "/a%20b").
  std::string path() const;
  // The text after "?" as written, none without a "?".
  const std::optional<std::string>& query() const { return query_; }
  // The query's items in order; empty pieces ("a=1&&b") are skipped, "+" is not a space.
  std::vector<QueryItem> queryItems() const;
  // The value of the first item with this name; none when there is none or it has no value.
  std::optional<std::string> queryValue(std::string_view name) const;
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  Url() = default;

  std::string text_;
  std::optional<std::string> scheme_;
  std::optional<std::string> host_;  // as written, brackets removed
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The parts of a URL to build, given unencoded: the path, query items and fragment are
// percent-encoded as they are put together (query names and values keep only unreserved
// characters as they are).
struct UrlComponents {
  std::optional<std::string> scheme;
  std::optional<std::string> host;  // a name or an address; an IPv6 address gets its brackets
  std::optional<int> port;
  std::string path;
  std::optional<std::vector<QueryItem>> queryItems;
  std::optional<std::string> fragment;

  // None when the parts cannot form a valid URL (a bad scheme or host, a port out of range,
  // a path without "/" after a host).
  std::optional<Url> url() const;
};

}  // namespace zorvan::platform
