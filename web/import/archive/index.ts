// ODB++ job archives: reading, text and line tokens. The writers are in ./write, which the
// preview worker never loads.
export type { ArchiveEntry, ArchiveFile, ArchiveLimits, ArchiveStageCallback, ReadArchiveOptions } from "./types";
export type { ArchiveFailure, ArchiveFailureCode } from "./failure";
export { ArchiveReadError, archiveFailureOf, isArchiveFailureCode } from "./failure";
export { DEFAULT_ARCHIVE_LIMITS, normalizeEntryPath, UNREAD_MEMBER } from "./types";
export { expandCompressedMembers, plainMemberPath, readArchive, readTgzEntries } from "./archive";
export { gunzipWithStages } from "./gzip";
export { readTarNumber, scanTarEntries } from "./tar";
export { readZipEntries } from "./zip";
export { decodeMemberName, encodeText, entryText, tokenizeLine } from "./text";
