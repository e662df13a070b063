// The XML bodies between the terminal and the upgrade server: the printed
// form, round trips, missing fields, cut texts and bytes that are no XML.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "connectsus/sus_protocol.h"
#include "connectsus/sus_xml.h"

namespace {

// The comparison takes in the whole string, so element order, four-space indents, the space before
// each "/>" and the final newline are all part of the contract, as is starting at <Root>.
TEST(ConnectSusXml, RegistrationIsPrintedFieldByFieldWithoutDeclaration) {
  TSusDevInfo dev{};
  std::strcpy(dev.achDevType, "Model X1");
  std::strcpy(dev.achOemMark, "acme");
  std::strcpy(dev.achE164, "8613900001");
  std::strcpy(dev.achCurSoftVer, "5.1.0.2");
  EXPECT_EQ(SusRegXml(dev, 16777343u),
            "<Root>\n"
            "    <m_szDevType value=\"Model X1\" />\n"
            "    <m_tOemMark>\n"
            "        <m_szOemMark value=\"acme\" />\n"
            "    </m_tOemMark>\n"
            "    <m_szE164NO value=\"8613900001\" />\n"
            "    <m_szCurSoftVer value=\"5.1.0.2\" />\n"
            "    <m_dwDevIp value=\"16777343\" />\n"
            "</Root>\n");
  EXPECT_EQ(SusModuleXml(9, "kernel.bin"),
            "<Root>\n"
            "    <m_dwSn value=\"9\" />\n"
            "    <m_szModuleName value=\"kernel.bin\" />\n"
            "</Root>\n");
  EXPECT_EQ(SusNackXml(22006), "<Root>\n    <m_dwErrorId value=\"22006\" />\n</Root>\n");
}

TEST(ConnectSusXml, DeviceFieldsWithoutTerminatorAreCutToTheirWidths) {
  TSusDevInfo dev;
  // With no zero byte in the struct, only a bound on each field's width keeps the writer from
  // running on into the next field.
  std::memset(&dev, 'x', sizeof dev);  // no field ends
  TSusRegFields f;
  const std::string xml = SusRegXml(dev, 1);
  ASSERT_TRUE(SusReadRegXml(xml.data(), xml.size(), &f));
  EXPECT_EQ(f.devType, std::string(64, 'x'));
  EXPECT_EQ(f.oemMark, std::string(16, 'x'));
  EXPECT_EQ(f.e164, std::string(13, 'x'));
  EXPECT_EQ(f.curSoftVer, std::string(64, 'x'));
  EXPECT_EQ(f.devIp, 1u);
}

TEST(ConnectSusXml, VersionRoundTripAndMissingFields) {
  // Starts zeroed because the memcmp below also compares the bytes behind each string's
  // terminator; the reader must leave zeros there too.
  TSusVerInfo v{};
  v.m_dwSn = 5;
  v.m_emVerLevel = 2;
  v.m_emReleaseAttribute = 4;
  v.m_dwFileSize = 999;
  std::strcpy(v.m_szOemMark, "acme");
  std::strcpy(v.m_szDevType, "dev");
  std::strcpy(v.m_szSoftVer, "1.2");
  // Markup characters and quotes in the notes come back unchanged only if the writer escapes them
  // and the reader undoes it.
  std::strcpy(v.m_szReleaseNotes, "notes <&> \"q\"");
  std::strcpy(v.m_szFileName, "v.bin");
  std::strcpy(v.m_szNiidList, "1,2");
  std::strcpy(v.m_szE164List, "3,4");
  const std::string xml = SusVerXml(v);
  TSusVerInfo back = SusEmptyVerInfo();
  ASSERT_TRUE(SusReadVerXml(xml.data(), xml.size(), &back));
  EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);

  // A readable body with fields missing still succeeds: the level becomes 0, and the mark falls
  // back to the default when absent, empty or outside m_tOemMark. The root's name does not matter.
  const struct {
    const char* what;
    std::string xml;
    uint32_t level;
    const char* oem;
  } cases[] = {
      {"empty root", "<Root/>", 0, "quorvan"},
      {"other root name", "<Answer><m_emVerLevel value=\"1\"/></Answer>", 1, "quorvan"},
      {"empty mark", "<Root><m_tOemMark><m_szOemMark value=\"\"/></m_tOemMark></Root>", 0, "quorvan"},
      {"mark outside its record", "<Root><m_szOemMark value=\"x\"/></Root>", 0, "quorvan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSusVerInfo r = SusEmptyVerInfo();
    ASSERT_TRUE(SusReadVerXml(c.xml.data(), c.xml.size(), &r));
    // Unary plus makes a temporary, so EXPECT_EQ binds its reference to that and not to the struct
    // member.
    EXPECT_EQ(+r.m_emVerLevel, c.level);
    EXPECT_STREQ(r.m_szOemMark, c.oem);
    EXPECT_EQ(+r.m_dwSn, 0u);
  }
}

TEST(ConnectSusXml, BytesThatAreNoXmlAreUnreadable) {
  // The explicit length 8 keeps the leading zero byte, which a plain literal would turn into an
  // empty string.
  const std::string cases[] = {"", "not xml", "<Root>", std::string("\0<Root/>", 8), "<Root><a></b></Root>"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    // Starts at 7 so that the 0 expected below proves a failed read clears the number; the version
    // reader instead leaves its struct alone.
    uint32_t id = 7;
    EXPECT_FALSE(SusReadNackXml(bytes.data(), bytes.size(), &id));
    EXPECT_EQ(id, 0u);
    TSusVerInfo v = SusEmptyVerInfo();
    EXPECT_FALSE(SusReadVerXml(bytes.data(), bytes.size(), &v));
    EXPECT_EQ(+v.m_emVerLevel, 0xFFFFFFFFu);  // left as started
  }
  // Bytes after a zero byte are not read; a body need not end with one.
  const std::string withTail = std::string("<Root><m_dwErrorId value=\"22003\"/></Root>") + '\0' + "junk";
  uint32_t id = 0;
  EXPECT_TRUE(SusReadNackXml(withTail.data(), withTail.size(), &id));
  EXPECT_EQ(id, 22003u);
  const std::string cut = "<Root><m_dwErrorId value=\"22003\"/></Root>";
  // The first 20 bytes end just after the "v" of "value". The rest is still in memory behind them,
  // so this fails only if the reader keeps to the given length.
  EXPECT_FALSE(SusReadNackXml(cut.data(), 20, &id));
}

TEST(ConnectSusXml, ModuleRequestNameIsCutTo128) {
  const std::string name(200, 'm');
  const std::string xml = SusModuleXml(3, name.c_str());
  uint32_t sn = 0;
  std::string back;
  // The size includes the terminating zero, so a body sent with its terminator reads the same as
  // one without.
  ASSERT_TRUE(SusReadModuleXml(xml.c_str(), xml.size() + 1, &sn, &back));
  EXPECT_EQ(sn, 3u);
  EXPECT_EQ(back, std::string(128, 'm'));
}

}  // namespace
