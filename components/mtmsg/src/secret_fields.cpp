// The table of secret fields: what DescribeRecord masks.
//
// A row names a field of one record ({"mt.TWifiApConfiguration", "key"}) or,
// with kEveryRecord, a field name that holds a secret in whichever record has
// it ({kEveryRecord, "password"}). Names that are secrets wherever they occur
// (passwords, tokens, key material) take the second form, so that a record
// added to the schema later is covered without a new row; a name that is also
// used for plain data ("key" is a configuration key's name in
// mt.TImCustomCfgItem, "keyid" only identifies a key) takes the first form.
// MtCheckSecretFields checks at start that every row names a real field.
//
// Not secrets, on purpose: user and account names (auth_name, authee_name),
// digest nonces (nonce, cnonce: sent in the clear), key ids (keyid,
// crypto_keyid), public application and consumer ids (aliappkey,
// oauth_consumer_key), form and template keys (meetingformkey, templatekey),
// certificate and key file paths, and session ids of the bus and the chat.

#include "mtmsg/describe_record.h"

#include "mtmsg/msgnames.h"

namespace {
namespace secret_table {

constexpr SecretField kSecretFields[] = {
    // Passwords and PINs.
    {kEveryRecord, "password"},
    {kEveryRecord, "Password"},
    {kEveryRecord, "pwd"},
    {kEveryRecord, "userpwd"},
    {kEveryRecord, "sock5password"},
    {kEveryRecord, "md5password"},
    {kEveryRecord, "svr_usrpwd"},
    {kEveryRecord, "sent_usrpwd"},
    {kEveryRecord, "conf_pwd"},
    {kEveryRecord, "xmpp_pwd"},
    {kEveryRecord, "original_pwd"},
    {kEveryRecord, "gk_pwd"},
    {kEveryRecord, "oldpwd"},
    {kEveryRecord, "newpwd"},
    {kEveryRecord, "livepassword"},
    {kEveryRecord, "liveroompwd"},  // a number
    {kEveryRecord, "pincode"},
    {kEveryRecord, "authstring"},
    // Digest responses, tokens and shared secrets.
    {kEveryRecord, "digest_pwd"},
    {kEveryRecord, "token"},
    {kEveryRecord, "conf_token"},
    {kEveryRecord, "oauth_consumer_secret"},
    // Session and media keys.
    {kEveryRecord, "enc_key"},
    {kEveryRecord, "enckey"},
    {kEveryRecord, "encryptedkey"},
    {kEveryRecord, "crypto_key"},
    {kEveryRecord, "bkrtcp_crypto_key"},
    {kEveryRecord, "keyid_and_key"},  // a nested record: masked whole
    {"mt.TEncryptKey", "key"},
    {"mt.TMtOneChanKey", "key"},
    {"mt.TWifiApConfiguration", "key"},
    // HTTP replies as posted to their handler: the body and the header carry
    // tokens, passwords and challenges.
    {"mt.THttpCBParam", "body_data"},
    {"mt.THttpCBParam", "head_data"},
};

// The dynamic password of the strong authentication, from the desktop side
// and on to the security application.
constexpr SecretBody kSecretBodies[] = {
    {ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, "mt.TBytes"},
    {ev::Ev_MT_GetDynPwdInfo_Req, "mt.TBytes"},
    // The security application's dynamic-password document, and the
    // password and key-pair texts of its imports with a key.
    {ev::Ev_MT_GetDynPwdInfo_Rsp, "mt.TString"},
    {ev::Ev_MT_ImportDeviceCertWithKey_Cmd, "mt.TString"},
    {ev::Ev_MT_ImportEncCertWithKey_Cmd, "mt.TString"},
    {ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd, "mt.TString"},
    // The conference passwords of the desktop side: the answer to the
    // conference's password request, a changed password, the DTMF digits.
    {ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, "mt.TBytes"},
    {ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, "mt.TBytes"},
    {ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, "mt.TString"},
};

}  // namespace secret_table
}  // namespace

std::span<const SecretField> SecretFields() { return secret_table::kSecretFields; }
std::span<const SecretBody> SecretBodies() { return secret_table::kSecretBodies; }
