// The envelope (message.proto): header, route and bodies on the wire, and
// bodies decoded by their type name.

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "message.pb.h"
#include "mtmsg/msgnames.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {

namespace pb = google::protobuf;
using pb::util::MessageDifferencer;

// How the bus fills an envelope: the four single header fields always set.
mt::TMessage Envelope(const std::string& name, const std::string& session, uint32_t seq, const std::string& user,
                      const std::vector<std::string>& route) {
  mt::TMessage envelope;
  // The first call to mutable_header() creates the header inside the envelope, which keeps
  // ownership of it. Setting a field marks it present even when the value is empty or 0, so these
  // four are always encoded.
  mt::TMsgHeader* header = envelope.mutable_header();
  header->set_msg_id(name);
  header->set_session_id(session);
  header->set_seq_id(seq);
  header->set_user_data(user);
  for (const std::string& hop : route) {
    header->add_req_path(hop);
  }
  return envelope;
}

// Stores a record as its full type name and its encoded bytes. The name, for example
// "mt.TMsgHeader", is the only hint to the type of the bytes, and DecodeBodies() hands it to
// MtMsgCreateByTypeName() to get the right record back. Bodies keep the order of the calls.
void AddBody(mt::TMessage& envelope, const pb::Message& record) {
  mt::TMsgBody* body = envelope.add_body();
  body->set_name(record.GetTypeName());
  body->set_content(record.SerializeAsString());
}

// Decodes every body by its type name; stops at the first unknown name.
bool DecodeBodies(const mt::TMessage& envelope, std::vector<std::unique_ptr<pb::Message>>& out) {
  // Records are appended to the output in body order. When a name is unknown, the ones decoded
  // before it stay there and the bodies after it are not looked at.
  for (const mt::TMsgBody& body : envelope.body()) {
    auto record = MtMsgCreateByTypeName(body.name());
    if (!record) {
      return false;
    }
    record->ParseFromString(body.content());
    out.push_back(std::move(record));
  }
  return true;
}

// Records of the envelope file itself serve as bodies here, so these tests
// need nothing beyond message.proto.
mt::TMsgHeader SampleHeaderBody() {
  // Only two fields are set. MessageDifferencer::Equals() also compares presence, so a decoded
  // copy must leave the other fields unset to be equal.
  mt::TMsgHeader h;
  h.set_msg_id("inner");
  h.set_seq_id(7);
  return h;
}

TEST(Envelope, HeaderRouteAndBodiesRoundTrip) {
  mt::TMessage envelope =
      Envelope(ev::Ev_MT_Subscribe_Cmd, "7209729*0", 42, "mtpa*0*0", {"6946817*0", "7209729*0"});
  mt::TMsgBody inner;
  inner.set_name("mt.TMsgBody");
  // The length is given because the content starts with a zero byte, at which a string built from
  // the bare literal would end.
  inner.set_content(std::string("\x00\x01\xff", 3));
  AddBody(envelope, SampleHeaderBody());
  AddBody(envelope, inner);
  AddBody(envelope, mt::TMsgHeader());

  std::string wire;
  ASSERT_TRUE(envelope.SerializeToString(&wire));
  mt::TMessage decoded;
  ASSERT_TRUE(decoded.ParseFromString(wire));
  EXPECT_TRUE(MessageDifferencer::Equals(envelope, decoded));
  // Index 1 is the second hop given above, so the route has kept its order.
  EXPECT_EQ(decoded.header().req_path(1), "7209729*0");

  std::vector<std::unique_ptr<pb::Message>> bodies;
  ASSERT_TRUE(DecodeBodies(decoded, bodies));
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_TRUE(MessageDifferencer::Equals(*bodies[0], SampleHeaderBody()));
  // This body is itself a TMsgBody. DecodeBodies() opens one level only, so the three bytes inside
  // come back as they were.
  EXPECT_TRUE(MessageDifferencer::Equals(*bodies[1], inner));
  // The record had no field set, so its content is empty and the type is known from the body's
  // name alone.
  EXPECT_EQ(bodies[2]->GetTypeName(), "mt.TMsgHeader");
  EXPECT_EQ(bodies[2]->ByteSizeLong(), 0u);
}

TEST(Envelope, NoBodiesEncodesTheHeaderOnly) {
  const mt::TMessage envelope = Envelope(ev::Ev_MT_SrvKeepAlive_Ntf, "", 0, "", {});
  mt::TMessage decoded;
  ASSERT_TRUE(decoded.ParseFromString(envelope.SerializeAsString()));
  EXPECT_EQ(decoded.body_size(), 0);
  EXPECT_TRUE(decoded.has_header());
  std::vector<std::unique_ptr<pb::Message>> bodies;
  // With no bodies the loop does not run and the result is true: an empty envelope is not a
  // failure.
  EXPECT_TRUE(DecodeBodies(decoded, bodies));
  EXPECT_TRUE(bodies.empty());
}

TEST(Envelope, EmptyHeaderFieldsAreStillOnTheWire) {
  const mt::TMessage envelope = Envelope(ev::Ev_MT_X_Ntf, "", 0, "", {});
  // A tag byte is the field number times 8 plus the wire type: 0a is field 1 with a length (8 +
  // 2), followed by 0b, the 11 characters of the name. 12 and 22 are fields 2 and 4 with a length,
  // 18 is field 3 as a varint, and each of these is followed by a zero.
  const std::string header = envelope.header().SerializeAsString();
  // msg_id, then session_id, seq_id and user_data present though empty or 0.
  const std::string expected = std::string("\x0a\x0b", 2) + ev::Ev_MT_X_Ntf + std::string("\x12\x00", 2) +
                               std::string("\x18\x00", 2) + std::string("\x22\x00", 2);
  EXPECT_EQ(header, expected);

  mt::TMessage decoded;
  ASSERT_TRUE(decoded.ParseFromString(envelope.SerializeAsString()));
  EXPECT_TRUE(decoded.header().has_session_id());
  EXPECT_TRUE(decoded.header().has_seq_id());
  EXPECT_TRUE(decoded.header().has_user_data());
  EXPECT_EQ(decoded.header().session_id(), "");
  EXPECT_EQ(decoded.header().seq_id(), 0u);
  EXPECT_EQ(decoded.header().user_data(), "");
  // A repeated field has no presence of its own: with no hops it adds no bytes, which is why the
  // expected header ends with user_data.
  EXPECT_EQ(decoded.header().req_path_size(), 0);
}

TEST(Envelope, BodyOfAnEmptyRecordHasEmptyContent) {
  mt::TMessage envelope = Envelope(ev::Ev_MT_Y_Cmd, "", 0, "", {});
  AddBody(envelope, mt::TMsgBody());
  ASSERT_EQ(envelope.body_size(), 1);
  // Set to an empty string is not the same as unset: AddBody() always sets the content, so a
  // receiver sees it as present.
  EXPECT_TRUE(envelope.body(0).has_content());
  EXPECT_EQ(envelope.body(0).content(), "");
  mt::TMessage decoded;
  ASSERT_TRUE(decoded.ParseFromString(envelope.SerializeAsString()));
  std::vector<std::unique_ptr<pb::Message>> bodies;
  ASSERT_TRUE(DecodeBodies(decoded, bodies));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->GetTypeName(), "mt.TMsgBody");
  EXPECT_EQ(bodies[0]->ByteSizeLong(), 0u);
}

TEST(Envelope, UnregisteredBodyNameStopsDecoding) {
  mt::TMessage envelope = Envelope(ev::Ev_MT_Z_Req, "", 1, "", {});
  AddBody(envelope, SampleHeaderBody());
  mt::TMsgBody* stray = envelope.add_body();
  stray->set_name("mt.TPort");  // the port record is registered as mt.port.TPort only
  stray->set_content("");
  AddBody(envelope, SampleHeaderBody());
  std::vector<std::unique_ptr<pb::Message>> bodies;
  // The first body decodes, the second has no registered type, and the third would decode but is
  // never reached; hence exactly one record in the output.
  EXPECT_FALSE(DecodeBodies(envelope, bodies));
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(MessageDifferencer::Equals(*bodies[0], SampleHeaderBody()));
}

TEST(Envelope, PortRecordIsFoundUnderItsOwnPackage) {
  auto port = MtMsgCreateByTypeName("mt.port.TPort");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetDescriptor()->file()->name(), "port.proto");
  EXPECT_EQ(port->GetDescriptor()->file()->package(), "mt.port");
  // The package is part of the name and is not searched for: the short form without "port." finds
  // nothing.
  EXPECT_EQ(MtMsgCreateByTypeName("mt.TPort"), nullptr);
}

// Records made by name are looked up again and again (every body received):
// a name asked for again, from another thread, or as a view into a longer
// text, still gives the schema's own prototype, and a name that is not
// registered stays unknown however often it is asked for.
TEST(Envelope, NamesAskedAgainGiveTheSamePrototypeAndUnknownOnesStayUnknown) {
  // The names are views into this one string and are not followed by a zero byte, so a lookup has
  // to respect the length of the view. The string must outlive every view in the cases.
  const std::string text = "mt.TMsgHeader|mt.TMessage|mt.port.TPort|mt.TPort|mt.TMsgHeade";
  struct Case {
    std::string_view name;
    const pb::Message* prototype;
  };
  const std::string_view all(text);
  const Case cases[] = {
      {all.substr(0, 13), &mt::TMsgHeader::default_instance()},
      {all.substr(14, 11), &mt::TMessage::default_instance()},
      {all.substr(26, 13), nullptr},  // checked below by its package
      {all.substr(40, 7), nullptr},   // the port record is not in package mt
      {all.substr(48), nullptr},      // a cut name
      {all.substr(0, 12), nullptr},   // the same cut, inside a registered name
      {std::string_view(), nullptr},
  };
  auto lookUpAll = [&](std::vector<const pb::Message*>& out) {
    // In the first round a registered name comes from the pool and enters the thread's cache; the
    // later rounds find it there. Unregistered names go to the pool each time.
    for (int round = 0; round < 3; ++round) {
      for (const Case& c : cases) out.push_back(MtMsgPrototypeByTypeName(c.name));
    }
  };
  std::vector<const pb::Message*> here;
  std::vector<const pb::Message*> there;
  lookUpAll(here);
  // The cache is kept per thread, so this thread starts with an empty one and must still arrive at
  // the same prototypes. Its results may be read only after join().
  std::thread other([&] { lookUpAll(there); });
  other.join();
  ASSERT_EQ(here.size(), there.size());
  // The header of the port schema is not included here, so the expected prototype is taken by name
  // instead of from default_instance().
  const pb::Message* port = MtMsgPrototypeByTypeName("mt.port.TPort");
  ASSERT_NE(port, nullptr);
  for (size_t i = 0; i < here.size(); ++i) {
    // Each round adds one result per case, seven in all, so the position gives both: result 16 is
    // case 2 (16 % 7) of round 2 (16 / 7).
    const Case& c = cases[i % std::size(cases)];
    const pb::Message* expected = c.name == "mt.port.TPort" ? port : c.prototype;
    EXPECT_EQ(here[i], expected) << "'" << c.name << "', round " << i / std::size(cases);
    EXPECT_EQ(there[i], expected) << "'" << c.name << "' on another thread";
  }
  // Equal descriptor addresses show that the record made by name has the type of the generated
  // class and not of a look-alike built at run time.
  EXPECT_EQ(MtMsgCreateByTypeName(all.substr(0, 13))->GetDescriptor(), mt::TMsgHeader::descriptor());
}

TEST(Envelope, BufferOfExactlyTheEncodedSize) {
  mt::TMessage envelope = Envelope(ev::Ev_MT_Subscribe_Cmd, "1*0", 3, "", {"2*0"});
  AddBody(envelope, SampleHeaderBody());
  const size_t size = envelope.ByteSizeLong();
  std::string buffer(size, '\0');
  EXPECT_TRUE(envelope.SerializeToArray(buffer.data(), static_cast<int>(size)));
  EXPECT_EQ(buffer, envelope.SerializeAsString());
  // One byte less than needed: SerializeToArray() compares the size with the encoded length and
  // reports false.
  std::string shorter(size - 1, '\0');
  EXPECT_FALSE(envelope.SerializeToArray(shorter.data(), static_cast<int>(size - 1)));
}

TEST(Envelope, UnknownFieldsOfANewerPeerSurvive) {
  mt::TMessage envelope = Envelope(ev::Ev_MT_A_Ntf, "", 0, "", {});
  std::string extra;
  pb::UnknownFieldSet fields;
  fields.AddVarint(9, 12345);
  fields.AddLengthDelimited(10, "newer");
  ASSERT_TRUE(fields.SerializeToString(&extra));
  // An encoded record has no end mark, so fields appended to its bytes are read as further fields
  // of the same record, here the envelope and not its header.
  const std::string wire = envelope.SerializeAsString() + extra;
  mt::TMessage decoded;
  ASSERT_TRUE(decoded.ParseFromString(wire));
  EXPECT_EQ(decoded.header().msg_id(), ev::Ev_MT_A_Ntf);
  EXPECT_EQ(decoded.GetReflection()->GetUnknownFields(decoded).field_count(), 2);
  // The bytes match exactly because protobuf writes unknown fields after the known ones, which is
  // where they were appended.
  EXPECT_EQ(decoded.SerializeAsString(), wire);
}

TEST(Envelope, DefaultInstancesAreLinked) {
  const mt::TMessage& def = mt::TMessage::default_instance();
  // The addresses are compared, not the contents: reading an unset header gives the shared default
  // instance and creates nothing.
  EXPECT_EQ(&def.header(), &mt::TMsgHeader::default_instance());
  EXPECT_EQ(def.header().msg_id(), "");
  EXPECT_EQ(def.header().seq_id(), 0u);
  // The lookup by name ends at the same object as the generated class, so there is a single
  // prototype for each type.
  EXPECT_EQ(MtMsgPrototypeByTypeName("mt.TMessage"), &def);
}

TEST(Envelope, TruncatedWireFailsToParse) {
  mt::TMessage envelope = Envelope(ev::Ev_MT_Subscribe_Cmd, "1*0", 3, "", {});
  AddBody(envelope, SampleHeaderBody());
  const std::string wire = envelope.SerializeAsString();
  mt::TMessage decoded;
  // Header and bodies are encoded with their length in front, so cutting the last byte leaves the
  // final one shorter than it announces, and the parse fails.
  EXPECT_FALSE(decoded.ParseFromString(wire.substr(0, wire.size() - 1)));
}

}  // namespace
