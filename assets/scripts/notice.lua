-- A message the player must read, chosen by the game: gNoticeLabel is its label in the string
-- table and gNoticeArgument what stands for its %1%. OK closes it.
MakeDialog{
  name = 'notice',
  PanelWithText( 'message', GetString( gNoticeLabel, gNoticeArgument ), 24 ),
  ButtonWithLabel{ name = 'ok', x = 280, y = 310, label = GetString( 'ok' ), close = true },
}
