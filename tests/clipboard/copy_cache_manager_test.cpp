#include "clipboard/copy_cache_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/files.h"
#include "support/copy_cache_fixture.h"

namespace tessa {
namespace {

namespace fs = std::filesystem;
namespace types = pasteboard_types;
using Item = CopyCacheItem;

std::string tinyPng(uint32_t width, uint32_t height, size_t padTo = 0) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
  png += std::string("\x08\x06\0\0\0", 5);
  if (png.size() < padTo) png.resize(padTo, '\x5a');
  return png;
}

// Every file under `root`, read whole, must not contain `needle`.
bool anyFileContains(const fs::path& root, const std::string& needle) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    auto contents = readFile(entry.path(), 256ull << 20);
    if (contents && contents->find(needle) != std::string::npos) return true;
  }
  return false;
}

class CopyCacheManagerTest : public test::CopyCacheFixture {
 protected:
  std::shared_ptr<CopyCacheManager> make(bool enabled = true) {
    auto m = CopyCacheManager::create(copyCacheEnvironment(folder()));
    if (enabled) m->isEnabled.set(true);
    return m;
  }
  fs::path folder() const { return home.path() / "CopyCache"; }

  // Another application copies; the history captures 0.2 s later.
  void copy(const std::string& text, const std::map<std::string, std::string>& extra = {}) {
    desk.pasteboard().copyText(text, extra);
    main.advance(0.25);
  }
  std::vector<std::string> texts(const std::vector<Item>& list) const {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.text);
    return out;
  }
  bool logged(const std::string& needle) const {
    for (const auto& l : logLines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
  size_t blobCount() const {
    size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".blob") ++n;
    return n;
  }

};

// A copy made in another program while our own window was in front was
// credited to us.
TEST_F(CopyCacheManagerTest, ACopyIsCreditedToItsOwnerAndNeverToUsForAnotherProgramsCopy) {
  auto m = make();
  desk.launchApplication("com.Ovrelan.Tessavinor", "Tessavinor");
  desk.activateApplication("com.Ovrelan.Tessavinor");
  main.runUntilIdle();
  copy("from a terminal");
  ASSERT_EQ(m->items.get().size(), 1u);
  EXPECT_EQ(m->items.get().front().sourceAppName, "") << "not known, and not us";

  RunningApplication owner;
  owner.bundleID = "xterm";
  owner.name = "XTerm";
  owner.pid = 4242;
  desk.pasteboard().setContentsOwner(owner);
  copy("owned by xterm");
  ASSERT_EQ(m->items.get().size(), 2u);
  EXPECT_EQ(m->items.get().front().sourceAppName, "XTerm");
  EXPECT_EQ(m->items.get().front().sourceBundleID, "xterm");

  // With no owner to ask, the program in front is still credited.
  desk.pasteboard().setContentsOwner(std::nullopt);
  desk.activateApplication("org.example.Editor");
  main.runUntilIdle();
  copy("from the editor");
  EXPECT_EQ(m->items.get().front().sourceAppName, "Editor");

  // Where the system names every copy's owner (X11), one it cannot name is
  // nobody's: it was the editor's, which only had the focus.
  desk.pasteboard().setNamesContentsOwners(true);
  copy("owned by a program no one can name");
  EXPECT_EQ(m->items.get().front().sourceAppName, "");
}

// The suggested conversion was never filled, so its row and badge never
// showed.
TEST_F(CopyCacheManagerTest, ATextCopyGetsTheSuggestedConversionItsReaderGives) {
  CopyCacheManagerEnvironment env = copyCacheEnvironment(folder());
  env.suggestConversion = [](const std::string& text) -> std::optional<std::pair<std::string, int64_t>> {
    if (text == "l;ylfu") return std::make_pair(std::string("สวัสดี"), int64_t{3});
    return std::nullopt;
  };
  auto m = CopyCacheManager::create(std::move(env));
  m->isEnabled.set(true);
  copy("l;ylfu");
  copy("plain");
  ASSERT_EQ(m->items.get().size(), 2u);
  const Item& typo = m->items.get()[1];
  EXPECT_EQ(typo.suggestedConvertedText, std::optional<std::string>("สวัสดี"));
  EXPECT_EQ(typo.conversionConfidence, 3);
  EXPECT_TRUE(typo.hasConversionSuggestion());
  EXPECT_FALSE(m->items.get()[0].hasConversionSuggestion());
}

TEST_F(CopyCacheManagerTest, IsOffUntilTurnedOnAndCapturesAFifthOfASecondAfterACopy) {
  auto m = make(false);
  EXPECT_FALSE(m->isEnabled.get());
  EXPECT_FALSE(m->isClearOnQuit.get());
  copy("while off");
  EXPECT_TRUE(m->items.get().empty());

  m->isEnabled.set(true);
  EXPECT_TRUE(defaults.boolForKey(CopyCacheManager::kEnabledSetting.key));
  main.advance(1);
  EXPECT_TRUE(m->items.get().empty()) << "what was copied while off is not taken when turned on";

  desk.pasteboard().copyText("  hello\n  world  ");
  main.advance(0.19);
  EXPECT_TRUE(m->items.get().empty());
  main.advance(0.02);
  ASSERT_EQ(m->items.get().size(), 1u);
  const Item& item = m->items.get().front();
  EXPECT_EQ(item.text, "  hello\n  world  ");
  EXPECT_EQ(item.preview, "hello world");
  EXPECT_EQ(item.lineCount, 2);
  EXPECT_EQ(item.sourceAppName, "Editor");
  EXPECT_EQ(item.category(), Item::Category::text);

  // Turning it off cancels a capture already pending.
  desk.pasteboard().copyText("pending");
  main.advance(0.1);
  m->isEnabled.set(false);
  main.advance(1);
  EXPECT_EQ(texts(m->items.get()), std::vector<std::string>{"  hello\n  world  "});
}

TEST_F(CopyCacheManagerTest, KindsOfPayloadAreRecognised) {
  auto m = make();
  desk.pasteboard().copyImage(tinyPng(640, 480, 100));
  main.advance(0.25);
  desk.pasteboard().copyFiles({"/tmp/a b.txt", "/tmp/c.pdf"});
  main.advance(0.25);
  copy("https://user@example.org:8080/path?q=1");
  PasteboardItem color;
  color.representations[types::kColor] = "1 0.5 0 1";
  desk.pasteboard().copyItems({color});
  main.advance(0.25);
  PasteboardItem binary;
  binary.representations["application/x-thing"] = std::string("\0\1\2", 3);
  desk.pasteboard().copyItems({binary});
  main.advance(0.25);

  const auto& list = m->items.get();
  ASSERT_EQ(list.size(), 5u);
  auto* custom = std::get_if<Item::CustomBinary>(&list[0].payloadType);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->byteSize, 3);
  EXPECT_EQ(m->openVault(custom->vaultID), std::string("\0\1\2", 3));
  auto* c = std::get_if<Item::Color>(&list[1].payloadType);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->hex, "#FF8000");
  auto* url = std::get_if<Item::WebURL>(&list[2].payloadType);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->domain, "example.org");
  auto* files = std::get_if<Item::FileURLs>(&list[3].payloadType);
  ASSERT_TRUE(files);
  EXPECT_EQ(files->filePaths, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.pdf"}));
  EXPECT_EQ(files->fileNames, (std::vector<std::string>{"a b.txt", "c.pdf"}));
  auto* image = std::get_if<Item::Image>(&list[4].payloadType);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->dimensions, "640×480");
  EXPECT_EQ(image->byteSize, 100);
  EXPECT_EQ(m->openVault(image->vaultID), tinyPng(640, 480, 100));

  // Components outside 0…1 (or not numbers at all) are clamped in the hex,
  // and kept as they were for the round trip.
  color.representations[types::kColor] = "1.5 -0.2 nan 0.5";
  desk.pasteboard().copyItems({color});
  main.advance(0.25);
  auto* odd = std::get_if<Item::Color>(&m->items.get().front().payloadType);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->hex, "#FF000080");
  EXPECT_EQ(odd->r, 1.5);
  color.representations[types::kColor] = "red";
  desk.pasteboard().copyItems({color});
  main.advance(0.25);
  EXPECT_TRUE(std::holds_alternative<Item::CustomBinary>(m->items.get().front().payloadType))
      << "a colour that is not one is kept as data of its type";
  m->deleteItem(m->items.get().front().id);

  m->selectedCategory.set(Item::Category::files);
  EXPECT_EQ(m->filteredItems().size(), 1u);
  m->selectedCategory.set(Item::Category::text);
  EXPECT_EQ(m->filteredItems().size(), 1u) << "custom data counts as text";
}

TEST_F(CopyCacheManagerTest, AnEmptyReadIsNoDataAndACopyLargerThanTheHistoryKeepsIsSkipped) {
  auto m = make();
  // What a read that timed out leaves: the types listed, no bytes behind them.
  for (const char* type : {types::kPng, types::kHtml, types::kUriList, types::kColor, "application/x-thing"}) {
    PasteboardItem hollow;
    hollow.representations[type] = "";
    desk.pasteboard().copyItems({hollow});
    main.advance(0.25);
  }
  PasteboardItem hollowRich;
  hollowRich.representations[types::kHtml] = "";
  hollowRich.representations[types::kText] = "only the text";
  desk.pasteboard().copyItems({hollowRich});
  main.advance(0.25);
  ASSERT_EQ(m->items.get().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Item::Text>(m->items.get()[0].payloadType));
  EXPECT_EQ(blobCount(), 0u) << "no 0-byte image or page was sealed";

  // More than one sealed payload may hold: refused with one line, no content.
  std::string huge(CopyCacheCryptoStore::kMaxBlobBytes + 1, 'x');
  copy(huge);
  EXPECT_EQ(m->items.get().size(), 1u);
  EXPECT_TRUE(logged("CopyCache: a copy was skipped ("));
  for (const auto& line : logLines) EXPECT_EQ(line.find("xxxx"), std::string::npos);
}

TEST_F(CopyCacheManagerTest, TheTextReadInACopiedImageIsWhatTheSearchFindsAndItStaysSealed) {
  auto m = make();
  std::string receipt = tinyPng(800, 600, 64);
  desk.textRecognizer().setText(receipt, "  ใบเสร็จ Receipt 42\n\n");
  desk.pasteboard().copyImage(receipt);
  main.advance(0.25);
  ASSERT_EQ(m->items.get().size(), 1u);
  EXPECT_EQ(m->items.get().front().text, "Image 800×600") << "the entry is there before its text is read";
  m->quickLookItem.set(m->items.get().front());
  main.advance(1);
  const Item& item = m->items.get().front();
  EXPECT_EQ(item.text, "ใบเสร็จ Receipt 42");
  EXPECT_EQ(item.preview, "ใบเสร็จ Receipt 42");
  EXPECT_EQ(item.lineCount, 1);
  EXPECT_TRUE(std::holds_alternative<Item::Image>(item.payloadType));
  EXPECT_EQ(m->quickLookItem.get(), item) << "the open preview shows the entry as it is now";
  m->searchText.set("ใบเสร็จ");
  EXPECT_EQ(m->filteredItems().size(), 1u);

  // Nothing to read: the caption stays. Much to read: sealed apart like any long text.
  desk.pasteboard().copyImage(tinyPng(10, 10, 64));
  main.advance(2);
  EXPECT_EQ(m->items.get().front().text, "Image 10×10");
  std::string poster = tinyPng(4000, 3000, 64);
  std::string wall = "wall of text " + std::string(CopyCacheManager::kInlineTextLimit, 'w');
  desk.textRecognizer().setText(poster, wall);
  desk.pasteboard().copyImage(poster);
  main.advance(2);
  EXPECT_TRUE(m->items.get().front().textVaultID.has_value());
  EXPECT_EQ(desk.textRecognizer().requestCount(), 3);
  EXPECT_TRUE(m->pinnedSnippets.get().empty());

  m.reset();
  EXPECT_FALSE(anyFileContains(home.path(), "Receipt 42"));
  EXPECT_FALSE(anyFileContains(home.path(), "wall of text"));
  auto again = make();
  EXPECT_EQ(texts(again->items.get()), (std::vector<std::string>{wall, "Image 10×10", "ใบเสร็จ Receipt 42"}));
}

TEST_F(CopyCacheManagerTest, AnAnswerForAnEntryThatIsGoneIsDroppedAndMissingLanguagesAreLoggedOnce) {
  auto m = make();
  std::string png = tinyPng(20, 20, 64);
  desk.textRecognizer().setText(png, "plan B");
  desk.pasteboard().copyImage(png);
  main.advance(0.25);
  m->deleteItem(m->items.get().front().id);
  main.advance(1);
  EXPECT_TRUE(m->items.get().empty());
  desk.pasteboard().copyImage(tinyPng(21, 20, 64));
  main.advance(0.25);
  m->clearHistory();
  main.advance(1);
  EXPECT_TRUE(m->items.get().empty());
  EXPECT_EQ(blobCount(), 0u);

  // Without language data each image is kept without text, and once that is
  // known no more images are sent.
  desk.textRecognizer().setUnavailable("no language data for tha, eng could be loaded");
  int asked = desk.textRecognizer().requestCount();
  for (uint32_t w : {30u, 31u, 32u}) {
    desk.pasteboard().copyImage(tinyPng(w, 10, 64));
    main.advance(1);
  }
  EXPECT_EQ(texts(m->items.get()), (std::vector<std::string>{"Image 32×10", "Image 31×10", "Image 30×10"}));
  EXPECT_EQ(desk.textRecognizer().requestCount(), asked + 1);
  EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                          [](const std::string& l) { return l.find("no language data") != std::string::npos; }),
            1);
  EXPECT_TRUE(logged("CopyCache: text in images: no language data for tha, eng could be loaded"));
}

TEST_F(CopyCacheManagerTest, OurOwnWritesAndMarkedOrSecretCopiesAreNotRecorded) {
  auto m = make();
  copy("first");
  ASSERT_TRUE(m->writeToPasteboard(m->items.get().front(), false));
  main.advance(1);
  EXPECT_EQ(m->items.get().size(), 1u);
  EXPECT_EQ(desk.pasteboard().items().front().representations.count(types::kOwnWrite), 1u);

  copy("hunter2", {{types::kConcealed, ""}});
  copy("one-time", {{types::kTransient, ""}});
  copy("generated", {{types::kAutoGenerated, ""}});
  copy("from the vault", {{types::kPasswordManagerHint, "secret"}});
  copy("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
  copy("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U");
  copy("ghp_16C7e42F292c6912E7710c838347Ae178B4a");
  copy("  Xk9#mQ2$vL7@pR4!tW8z  ");
  EXPECT_EQ(m->items.get().size(), 1u);
  for (const char* reason : {"concealed", "transient", "auto-generated", "password manager", "private key", "token",
                             "high-entropy"})
    EXPECT_TRUE(logged(reason)) << reason;
  EXPECT_FALSE(logged("hunter2")) << "log lines never carry the contents";

  // Ordinary copies that merely look unusual are kept.
  copy("/home/somebody/projects/tessavinor2/src");
  copy("https://example.org/a1B2c3D4e5F6g7H8i9J0");
  copy("ภาษาไทยยาวมากกว่ายี่สิบตัวอักษร");
  copy("a password manager hint that is not secret", {{types::kPasswordManagerHint, "public"}});
  EXPECT_EQ(m->items.get().size(), 5u);
}

TEST_F(CopyCacheManagerTest, TheCapKeepsTenAndNeverDropsTheNewEntryOrAPinnedOne) {
  auto m = make();
  for (int i = 0; i < 12; ++i) copy("entry " + std::to_string(i));
  ASSERT_EQ(m->items.get().size(), 10u);
  EXPECT_EQ(m->items.get().front().text, "entry 11");
  EXPECT_EQ(m->items.get().back().text, "entry 2");

  // The oldest entry, pinned, survives; the oldest unpinned one goes.
  m->togglePin(m->items.get().back().id);
  copy("entry 12");
  EXPECT_EQ(m->items.get().back().text, "entry 2");
  EXPECT_EQ(m->items.get()[8].text, "entry 4");
  EXPECT_EQ(texts(m->pinnedSnippets.get()), std::vector<std::string>{"entry 2"});

  // Ten pinned: the new entry is kept all the same, as the eleventh.
  for (const auto& item : std::vector<Item>(m->items.get()))
    if (!item.isPinned) m->togglePin(item.id);
  EXPECT_EQ(m->pinnedSnippets.get().size(), 10u);
  copy("new");
  ASSERT_EQ(m->items.get().size(), 11u);
  EXPECT_EQ(m->items.get().front().text, "new");
  copy("newer");
  EXPECT_EQ(m->items.get().size(), 11u);
  EXPECT_EQ(m->items.get().front().text, "newer");

  // The same text copied again moves up instead of filling the list.
  copy("newer");
  EXPECT_EQ(m->items.get().size(), 11u);
}

TEST_F(CopyCacheManagerTest, RemovalsDeleteTheirBlobsAndKeepThePinnedListAndPreviewTrue) {
  auto m = make();
  for (int i = 0; i < 10; ++i) {
    desk.pasteboard().copyImage(tinyPng(i + 1, 1));
    main.advance(0.25);
  }
  EXPECT_EQ(blobCount(), 10u);
  desk.pasteboard().copyImage(tinyPng(99, 1));
  main.advance(0.25);
  EXPECT_EQ(blobCount(), 10u) << "the entry dropped by the cap takes its blob along";

  const Item newest = m->items.get().front();
  m->togglePin(newest.id);
  m->quickLookItem.set(newest);
  m->deleteItem(newest.id);
  EXPECT_FALSE(m->quickLookItem.get().has_value());
  EXPECT_TRUE(m->pinnedSnippets.get().empty());
  EXPECT_EQ(blobCount(), 9u);
  m->deleteItem("no such id");
  m->togglePin("no such id");
  EXPECT_EQ(m->items.get().size(), 9u);
}

TEST_F(CopyCacheManagerTest, UnpinnedEntriesExpireAfterADayAndGoWhenTheMachineSleeps) {
  auto m = make();
  copy("old");
  m->togglePin(m->items.get().front().id);
  copy("old unpinned");
  desk.pasteboard().copyImage(tinyPng(2, 2));
  main.advance(0.25);
  main.advance(CopyCacheManager::kMaxAgeSeconds - 60);
  copy("recent");
  EXPECT_EQ(m->items.get().size(), 4u);
  main.advance(120);
  EXPECT_EQ(texts(m->items.get()), (std::vector<std::string>{"recent", "old"}));
  EXPECT_EQ(blobCount(), 0u);

  desk.sleep();
  main.runUntilIdle();
  EXPECT_EQ(texts(m->items.get()), std::vector<std::string>{"old"});
}

TEST_F(CopyCacheManagerTest, ClearEmptiesEverythingAndLeavesNoFileBehind) {
  auto m = make();
  copy("one");
  desk.pasteboard().copyImage(tinyPng(3, 3));
  main.advance(0.25);
  m->togglePin(m->items.get().front().id);
  ASSERT_FALSE(fs::is_empty(folder()));
  m->clearHistory();
  EXPECT_TRUE(m->items.get().empty());
  EXPECT_TRUE(m->pinnedSnippets.get().empty());
  EXPECT_TRUE(fs::is_empty(folder()));
  m.reset();
  EXPECT_TRUE(make()->items.get().empty());
}

TEST_F(CopyCacheManagerTest, TheHistoryComesBackSealedAndOrphansArePurged) {
  const std::string secretText = "the quarterly numbers 4711";
  {
    auto m = make();
    copy(secretText);
    m->addSnippet("  ขอบคุณครับ  ", " thx ", true);
    desk.pasteboard().copyImage(tinyPng(7, 7, 64));
    main.advance(0.25);
  }
  // Nothing readable under the folder: not the text, not the image bytes.
  EXPECT_FALSE(anyFileContains(home.path(), secretText));
  EXPECT_FALSE(anyFileContains(home.path(), "ขอบคุณ"));
  EXPECT_FALSE(anyFileContains(home.path(), tinyPng(7, 7, 64)));
  struct stat st{};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder() / "history.vault").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A blob no entry refers to (left by a crash) is purged at load.
  std::string orphan = "00000000-0000-4000-8000-000000000000";
  ASSERT_TRUE(writeFileAtomically(folder() / (orphan + ".blob"), std::string("x"), 0600));
  auto m = make();
  ASSERT_EQ(m->items.get().size(), 3u);
  EXPECT_EQ(m->items.get()[2].text, secretText);
  const Item& snippet = m->items.get()[1];
  EXPECT_EQ(snippet.text, "ขอบคุณครับ");
  EXPECT_EQ(snippet.snippetKeyword, "thx");
  EXPECT_EQ(snippet.sourceAppName, "Custom Snippet");
  EXPECT_TRUE(snippet.isPinned);
  EXPECT_EQ(texts(m->pinnedSnippets.get()), std::vector<std::string>{"ขอบคุณครับ"});
  EXPECT_FALSE(fs::exists(folder() / (orphan + ".blob")));
  EXPECT_EQ(blobCount(), 1u);
  EXPECT_TRUE(logged("purged 1 orphaned"));
}

TEST_F(CopyCacheManagerTest, ALongTextIsSealedApartAndComesBackWithItsEntry) {
  std::string longText(CopyCacheManager::kInlineTextLimit + 1, 'x');
  longText.replace(0, 12, "long marker ");
  {
    auto m = make();
    copy("short one");
    copy(longText);
    copy(longText + "y");
    EXPECT_EQ(blobCount(), 2u);
    EXPECT_LT(fs::file_size(folder() / "history.vault"), CopyCacheManager::kInlineTextLimit);
  }
  EXPECT_FALSE(anyFileContains(home.path(), "long marker"));
  // One text blob lost: only its entry goes.
  std::string lost;
  {
    auto m = make();
    ASSERT_EQ(m->items.get().size(), 3u);
    EXPECT_EQ(m->items.get()[1].text, longText);
    lost = *m->items.get()[0].textVaultID;
  }
  fs::remove(folder() / (lost + ".blob"));
  auto m = make();
  EXPECT_EQ(texts(m->items.get()), (std::vector<std::string>{longText, "short one"}));
  m->deleteItem(m->items.get()[0].id);
  EXPECT_EQ(blobCount(), 0u);
}

TEST_F(CopyCacheManagerTest, ATamperedHistoryLoadsEmptyIsKeptAsideAndLogged) {
  {
    auto m = make();
    copy("kept");
    desk.pasteboard().copyImage(tinyPng(5, 5));
    main.advance(0.25);
  }
  fs::path history = folder() / "history.vault";
  auto bytes = *readFile(history, 1 << 20);
  bytes[bytes.size() / 2] ^= 0x01;
  ASSERT_TRUE(writeFileAtomically(history, bytes, 0600));

  auto m = make();
  EXPECT_TRUE(m->items.get().empty());
  EXPECT_TRUE(logged("could not be opened"));
  EXPECT_TRUE(fs::exists(folder() / "history.vault.corrupt"));
  using SetAside = CopyCacheManager::SetAside;
  EXPECT_EQ(m->historySetAside.get(),
            (SetAside{SetAside::Reason::unreadable, (folder() / "history.vault.corrupt").string()}));
  EXPECT_TRUE(m->setAsideThisRun());
  EXPECT_EQ(blobCount(), 0u) << "no blob of the history is left to the new one";
  size_t keptBlobs = 0;
  for (const auto& entry : fs::directory_iterator(folder()))
    keptBlobs += entry.path().filename().string().ends_with(".blob.corrupt");
  EXPECT_EQ(keptBlobs, 1u) << "the picture's blob is kept aside with its history";
  copy("after");
  EXPECT_EQ(m->items.get().size(), 1u);
}

// A keychain that lost the vault key (its file damaged and set aside) takes
// the history with it: the history is kept aside too, and the note saying so
// stays until the user has read it or the file is gone.
TEST_F(CopyCacheManagerTest, AHistoryWhoseKeyIsGoneIsSetAsideWithANoteThatStaysUntilRead) {
  using SetAside = CopyCacheManager::SetAside;
  const SetAside expected{SetAside::Reason::keyMissing, (folder() / "history.vault.corrupt").string()};
  auto loseKey = [&] {
    {
      auto m = make();
      copy("kept");
    }
    desk.keychain().remove("", CopyCacheCryptoStore::keychainAccount);
    CopyCacheCryptoStore::resetInMemoryKeyForTesting();
  };
  loseKey();
  {
    auto m = make();
    EXPECT_TRUE(m->items.get().empty());
    EXPECT_EQ(m->historySetAside.get(), expected);
    EXPECT_TRUE(m->setAsideThisRun());
    EXPECT_TRUE(logged("the history could not be opened (its key is no longer in the keychain)"));
  }
  {
    auto m = make();
    EXPECT_EQ(m->historySetAside.get(), expected) << "still to be read after a restart";
    EXPECT_FALSE(m->setAsideThisRun()) << "but not news any more";
    m->dismissHistorySetAside();
  }
  EXPECT_EQ(make()->historySetAside.get(), std::nullopt);
  EXPECT_TRUE(fs::exists(expected.path)) << "dismissing the note keeps the file";

  // The note goes with its file, whether the user moved it or cleared all.
  fs::remove(expected.path);
  loseKey();
  EXPECT_EQ(make()->historySetAside.get(), expected);
  fs::remove(expected.path);
  EXPECT_EQ(make()->historySetAside.get(), std::nullopt);
  EXPECT_FALSE(defaults.object(CopyCacheManager::kSetAsideKey));
  loseKey();
  auto m = make();
  ASSERT_EQ(m->historySetAside.get(), expected);
  m->clearHistory();
  EXPECT_EQ(m->historySetAside.get(), std::nullopt);
  EXPECT_FALSE(defaults.object(CopyCacheManager::kSetAsideKey));
}

TEST_F(CopyCacheManagerTest, WithoutABundleEverythingStaysInMemory) {
  desk.setHasBundleIdentifier(false);
  auto m = make();
  copy("memory only");
  desk.pasteboard().copyImage(tinyPng(1, 1));
  main.advance(0.25);
  EXPECT_EQ(m->items.get().size(), 2u);
  EXPECT_FALSE(fs::exists(folder()));
  auto* image = std::get_if<Item::Image>(&m->items.get().front().payloadType);
  ASSERT_TRUE(image);
  EXPECT_EQ(m->openVault(image->vaultID), tinyPng(1, 1));
  EXPECT_TRUE(desk.keychain().copy("", CopyCacheCryptoStore::keychainAccount).status == KeychainStatus::itemNotFound);
}

TEST_F(CopyCacheManagerTest, TheFilterMatchesTextKeywordsAndTheOtherLayout) {
  CopyCacheManagerEnvironment env = copyCacheEnvironment(folder());
  env.otherLayout = [](const std::string& s) { return s == "l;ylfu" ? std::string("สวัสดี") : s; };
  auto m = CopyCacheManager::create(std::move(env));
  EXPECT_EQ(CopyCacheManager::shared(), m.get());
  m->isEnabled.set(true);
  copy("Hello World");
  copy("สวัสดีครับ");
  m->addSnippet("signature", "SIG", false);
  m->searchText.set("  hello ");
  EXPECT_EQ(texts(m->filteredItems()), std::vector<std::string>{"Hello World"});
  m->searchText.set("sig");
  EXPECT_EQ(texts(m->filteredItems()), std::vector<std::string>{"signature"});
  m->searchText.set("l;ylfu");
  EXPECT_EQ(texts(m->filteredItems()), std::vector<std::string>{"สวัสดีครับ"});
  m->searchText.set("nothing like it");
  EXPECT_TRUE(m->filteredItems().empty());
  m->searchText.set("");
  m->selectedCategory.set(Item::Category::url);
  EXPECT_TRUE(m->filteredItems().empty());

  // A blank snippet, or any snippet while off, is not added.
  m->addSnippet(" \n ", "k", true);
  m->isEnabled.set(false);
  m->addSnippet("while off", "", false);
  EXPECT_EQ(m->items.get().size(), 3u);
}

TEST_F(CopyCacheManagerTest, PasteGoesToThePreviousAppOnlyAfterAGoodWrite) {
  auto m = make();
  copy("to paste");
  Item item = m->items.get().front();
  item.suggestedConvertedText = "converted";
  item.conversionConfidence = 2;

  // No previous application: written, nothing pasted.
  EXPECT_FALSE(m->pasteToPreviousApp(item, true));
  EXPECT_EQ(*desk.pasteboard().items().front().get(types::kText), "converted");
  main.advance(1);
  EXPECT_TRUE(desk.postedEvents().empty());

  m->rememberFrontmostApp();
  ASSERT_TRUE(m->previousApp());
  desk.launchApplication("org.example.Other", "Other");
  desk.activateApplication("org.example.Other");
  desk.pasteboard().setWritable(false);
  EXPECT_FALSE(m->pasteToPreviousApp(item, false));
  EXPECT_TRUE(logged("refused the write"));
  main.advance(1);
  EXPECT_TRUE(desk.postedEvents().empty()) << "a failed write pastes nothing";
  EXPECT_EQ(desk.frontmostApplication()->info.bundleID, "org.example.Other");

  desk.pasteboard().setWritable(true);
  EXPECT_TRUE(m->pasteToPreviousApp(item, false));
  EXPECT_EQ(desk.frontmostApplication()->info.bundleID, "org.example.Editor");
  main.advance(0.05);
  EXPECT_TRUE(desk.postedEvents().empty());
  main.advance(0.1);
  ASSERT_EQ(desk.postedEvents().size(), 2u);
  EXPECT_EQ(desk.postedEvents()[0].keyCode, keycode::v);
  EXPECT_EQ(desk.postedEvents()[0].flags & flags::control, flags::control);
  EXPECT_TRUE(desk.postedEvents()[0].isTagged());
  EXPECT_EQ(m->items.get().size(), 1u) << "the pasted entry is not captured again";
}

}  // namespace
}  // namespace tessa
