# cmake -DPB_CC=<dir>/<stem>.pb.cc -P lazy_registration.cmake
#
# Takes a schema file's generated source off the program's load: protoc's
# source registers the file's descriptor in protobuf's generated pool from a
# static initializer (an AddDescriptorsRunner); this edit removes that
# initializer and makes every descriptor assignment of the source first
# register every schema file (src/schema_registration.h), once, on first
# need, before protobuf assigns any of them. The edits check the text they expect and stop the build on
# anything else (another protoc may generate other code).
if(NOT PB_CC)
  message(FATAL_ERROR "lazy_registration.cmake: PB_CC is not set")
endif()
get_filename_component(name ${PB_CC} NAME)
string(REGEX REPLACE "\\.pb\\.cc$" "" stem "${name}")
if(NOT stem MATCHES "^[A-Za-z0-9]+$")
  # protoc mangles other characters in the table's name; not handled here.
  message(FATAL_ERROR "lazy_registration.cmake: ${name}: unexpected schema file name")
endif()
set(id "${stem}_2eproto")
file(READ ${PB_CC} text)

# Replaces `from` by `to`; stops unless `from` occurs exactly `want` times
# (want ANY: at least once). Sets `count` in the caller.
function(replace_counted from to want)
  string(LENGTH "${text}" before)
  string(REPLACE "${from}" "" stripped "${text}")
  string(LENGTH "${stripped}" after)
  string(LENGTH "${from}" each)
  math(EXPR n "(${before} - ${after}) / ${each}")
  if((want STREQUAL "ANY" AND n LESS 1) OR (NOT want STREQUAL "ANY" AND NOT n EQUAL want))
    message(FATAL_ERROR "lazy_registration.cmake: ${name}: expected `${from}` "
                        "${want} time(s), found ${n}: has protoc's output changed?")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${text}")
  set(text "${replaced}" PARENT_SCOPE)
  set(count ${n} PARENT_SCOPE)
endfunction()

# The static registration.
replace_counted(
  "// Force running AddDescriptors() at dynamic initialization time.\nPROTOBUF_ATTRIBUTE_INIT_PRIORITY2 static ::_pbi::AddDescriptorsRunner dynamic_init_dummy_${id}(&descriptor_table_${id});\n"
  "// Registered on first need (mtpbstruct_schema::AssignDescriptors).\n" 1)
# The wrapper's declaration, right after the file's own header.
replace_counted("#include \"${stem}.pb.h\"\n"
                "#include \"${stem}.pb.h\"\n#include \"schema_registration.h\"\n" 1)
# Every descriptor assignment. A record's (GetMetadata) passes protobuf the
# file's table getter, which protobuf calls once, at the file's first
# assignment: the getter registers the schema first (nothing added to the
# records' calls). An enumeration's (<Enum>_descriptor()) passes the table:
# that call goes through the wrapper.
replace_counted(
  "const ::_pbi::DescriptorTable* descriptor_table_${id}_getter() {\n  return &descriptor_table_${id};\n}\n"
  "const ::_pbi::DescriptorTable* descriptor_table_${id}_getter() {\n  ::mtpbstruct_schema::EnsureRegistered();\n  return &descriptor_table_${id};\n}\n" 1)
set(routed 0)
string(FIND "${text}" "::_pbi::AssignDescriptors(" at)
if(at GREATER -1)
  # Only the getter form: left as protoc wrote it.
  replace_counted("::_pbi::AssignDescriptors(\n      &descriptor_table_${id}_getter, &descriptor_table_${id}_once,"
                  "::_pbi::AssignDescriptors(\n      &descriptor_table_${id}_getter, &descriptor_table_${id}_once," ANY)
  math(EXPR routed "${routed} + ${count}")
endif()
set(call "::PROTOBUF_NAMESPACE_ID::internal::AssignDescriptors(&descriptor_table_${id});")
string(FIND "${text}" "${call}" at)
if(at GREATER -1)
  replace_counted("${call}" "::mtpbstruct_schema::AssignDescriptors(&descriptor_table_${id});" ANY)
  math(EXPR routed "${routed} + ${count}")
endif()
# No other call may be left over.
string(REGEX MATCHALL "AssignDescriptors\\(" all "${text}")
list(LENGTH all total)
if(routed EQUAL 0 OR NOT total EQUAL routed)
  message(FATAL_ERROR "lazy_registration.cmake: ${name}: ${routed} descriptor assignments "
                      "routed, ${total} in the source: has protoc's output changed?")
endif()
if(text MATCHES "AddDescriptorsRunner|INIT_PRIORITY2")
  message(FATAL_ERROR "lazy_registration.cmake: ${name}: a static registration is left")
endif()
file(WRITE ${PB_CC} "${text}")
